// The page has no standard input of its own: reading std::cin waits for the
// keys typed in the page instead of opening a browser dialog.
#pragma once

void ReadStandardInputFromPage();
