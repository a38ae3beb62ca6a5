# The sanitizer build and the environment of the test run, shared by ./test and scripts/test-repeat.
pxb_test_build=build/test

pxb_test_build() {
  pxb_ensure_packages
  cmake -S . -B "$pxb_test_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPXB_SANITIZE=ON >/dev/null
  cmake --build "$pxb_test_build"
  # A comma-decimal locale of our own, so the number conversions are tested where "," is the separator.
  mkdir -p "$pxb_test_build/locale"
  [ -d "$pxb_test_build/locale/de_DE.UTF-8" ] ||
    localedef -i de_DE -f UTF-8 "$pxb_test_build/locale/de_DE.UTF-8" 2>/dev/null || true
}

# Runs all of CTest under Xvfb; extra arguments go to ctest.
pxb_test_run() {
  (
    export LOCPATH="$PWD/$pxb_test_build/locale"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
    export LIBGL_ALWAYS_SOFTWARE=1
    # llvmpipe without its worker threads: fewer threads for LeakSanitizer to stop at exit, same pixels.
    export LP_NUM_THREADS=0
    cd "$pxb_test_build"
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" "$@"
  )
}
