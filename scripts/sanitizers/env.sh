# Sourced by scripts/test and scripts/fuzz: the options of the sanitizer build (build-san/) and
# the line that configures it. Every report stops the program with an error.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SAN_BUILD="$ROOT/build-san"
SAN_DIR="$ROOT/scripts/sanitizers"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1:suppressions=$SAN_DIR/ubsan.supp"
export LSAN_OPTIONS="print_suppressions=0:suppressions=$SAN_DIR/lsan.supp"

san_configure() {
  cmake -S "$ROOT" -B "$SAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTINDERMOOR_FUZZ=ON -DTINDERMOOR_BUILD_BENCH=OFF
}
