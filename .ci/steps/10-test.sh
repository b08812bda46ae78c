# The README's test command: install, build, run every test.
bash scripts/setup.sh test
