# The tree is laid out as .clang-format says (Debian's clang-format).
set -euo pipefail
apt-get install -y clang-format >/dev/null
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
echo "every C++ file is formatted"
