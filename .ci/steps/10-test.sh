# The README's test command: install, build, run every test; warnings are
# errors here.
Q9_WERROR=ON bash scripts/setup.sh test
