# Sourced by the fuzz scripts: runs a built libFuzzer target and reports.
#   fuzz_run BINARY OUT SECONDS MAX_LEN SCRATCH_VARIABLE
# Runs BINARY on the corpus OUT/corpus for SECONDS with inputs of at most
# MAX_LEN bytes, the environment variable SCRATCH_VARIABLE naming a scratch
# folder in memory (removed afterwards); failing inputs go to OUT/findings/,
# the log to OUT/fuzz.log. Prints libFuzzer's final statistics and the
# number of findings; fails when there are any. FUZZ_OPTIONS adds libFuzzer
# options, FUZZ_ASAN adds AddressSanitizer options.
fuzz_run() {
  SCRATCH=$(mktemp -d /dev/shm/fuzz_XXXXXX 2>/dev/null || mktemp -d)
  trap 'rm -rf "$SCRATCH"' EXIT
  # shellcheck disable=SC2086
  env "$5=$SCRATCH" ASAN_OPTIONS="detect_leaks=1${FUZZ_ASAN:+:$FUZZ_ASAN}" "$1" -max_total_time="$3" \
    -print_final_stats=1 $FUZZ_OPTIONS -artifact_prefix="$2/findings/" -max_len="$4" "$2/corpus" 2>"$2/fuzz.log" || true
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|^stat::new_units_added' "$2/fuzz.log" || true
  grep -E '^#[0-9]+ +DONE' "$2/fuzz.log" | tail -1 || true
  FOUND=$(ls "$2/findings" | wc -l)
  echo "findings: $FOUND (in $2/findings, log in $2/fuzz.log)"
  [ "$FOUND" -eq 0 ]
}
