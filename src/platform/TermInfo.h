// Reads the terminal description files (terminfo's compiled format) for the
// extended capabilities that ncurses keeps beyond the standard ones, such as
// RGB and Tc (24-bit colour), and for standard strings such as rep (REP).
// Nothing found, or a damaged file, reads as absent.
#pragma once

#include <string>
#include <string_view>

// True when the compiled entry Entry holds the extended capability Name, as
// a true boolean, a number or a string.
bool TermInfoHasExtended(std::string_view Entry, std::string_view Name);

// True when the compiled entry Entry holds the standard string capability
// at Index (its place in terminfo's standard order), such as kRepeatChar.
bool TermInfoHasString(std::string_view Entry, int Index);
constexpr int kRepeatChar = 121;  // rep: a character repeated (REP)

// The compiled entry for Term from the usual places ($TERMINFO,
// ~/.terminfo, $TERMINFO_DIRS, /etc/terminfo, /lib/terminfo,
// /usr/share/terminfo); empty when there is none.
std::string ReadTermInfo(std::string_view Term);
