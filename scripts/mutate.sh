#!/usr/bin/env bash
# Mutation check: does some test notice a plausible one-line fault?
#
#   scripts/mutate.sh [--list] [--only TEXT] [MUTANT-FILE]
#
# Each line of the mutant file (default scripts/mutants.txt) names a source
# file, a text in it and what to put in its place:
#
#   core/text.cpp: encoded += '+'; => encoded += "%20";
#
# The text must occur exactly once in its file: a line whose text occurs
# more often is refused ("ambiguous", with how many times), since it might
# change another place than the one it was written for; make the text longer.
# A "⏎" in the text or the replacement stands for a line break, for a text
# that is only unique with a piece of its neighbouring line. A replacement
# may be empty, to drop a statement. For each mutant the tool applies it,
# rebuilds the native unit and thread tests in build/mutate, runs them
# (stopping at the first failing test) and, when they all pass, the
# end-to-end tests that exercise the mutated file (the map below, E2E_MAP),
# against vemtrix-cli built from the mutated code; then it puts the file
# back and prints "killed" with the test that failed and its kind ("native"
# or "end-to-end"), "survived" when no test noticed, or "not built" when the
# mutated code does not compile (no test ran: a line to mend). Before the
# mutants, the tests they will run must pass unmutated. --list only
# shows where each mutant lands; --only runs the mutants whose line contains
# TEXT. Logs go to build/mutate/logs/; MUTATE_JOBS sets the build's parallel
# jobs (default 1). It takes some minutes (the end-to-end tests most of
# them) and is not part of scripts/test.sh.
# The exit status is 0 when every mutant was killed. It changes this
# checkout's files while it runs: edit or commit nothing here meanwhile.
set -uo pipefail
shopt -u patsub_replacement 2>/dev/null || true  # "&" in a replacement stays "&"
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

list_only=0
only=""
mutants="scripts/mutants.txt"
while [ $# -gt 0 ]; do
  case "$1" in
    --list) list_only=1 ;;
    --only) only="${2:-}"; shift ;;
    -h|--help) sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) mutants="$1" ;;
  esac
  shift
done
[ -f "$mutants" ] || { echo "mutate: no mutant file $mutants" >&2; exit 2; }

build="$root/build/mutate"
jobs="${MUTATE_JOBS:-1}"
mkdir -p "$build/logs"
backup="$build/original"
applied_marker="$build/applied"

# Puts back the file a mutant changed (also after Ctrl-C, an error, or a run
# that was killed outright: the marker names the file still to restore).
restore() {
  if [ -f "$applied_marker" ]; then
    local file
    file=$(cat "$applied_marker")
    cat "$backup" > "$root/$file" && rm -f "$applied_marker"
  fi
}
trap restore EXIT
trap 'restore; echo; echo "mutate: interrupted; the mutated file is back as it was"; exit 130' INT TERM
if [ -f "$applied_marker" ]; then
  echo "mutate: restoring $(cat "$applied_marker"), left mutated by an earlier run"
  restore
fi

# Splits "file: find => replace" into the globals m_file, m_find, m_repl
# (line breaks in place of "⏎") and change (as written, for the report).
parse() {
  local line=$1 rest
  m_file=${line%%: *}
  rest=${line#*: }
  m_find=${rest%% =>*}
  m_repl=${rest#* =>}
  m_repl=${m_repl# }
  change="$m_find => ${m_repl:-(removed)}"
  m_find=${m_find//⏎/$'\n'}
  m_repl=${m_repl//⏎/$'\n'}
  [ "$m_file" != "$line" ] && [ "$m_find" != "$rest" ] && [ -n "$m_find" ]
}

# The lines of text on which m_find starts, space-separated; overlapping
# occurrences count too (each start of it is a place it could change).
occurrences() {
  local rest=$1 before line=1 lines=""
  while [[ "$rest" == *"$m_find"* ]]; do
    before=${rest%%"$m_find"*}
    line=$(( line + $(printf '%s' "$before" | wc -l) ))
    lines="$lines $line"
    rest=${rest:${#before}}
    [ "${rest:0:1}" = $'\n' ] && line=$((line + 1))
    rest=${rest:1}
  done
  echo "${lines# }"
}

# The file's text with its one occurrence of m_find replaced, in $mutated,
# and the line it is on, in $where; false when the text is not there or is
# there more than once ($found lists the lines it starts on).
mutate_text() {
  local text
  text=$(cat "$root/$m_file"; printf x)
  text=${text%x}
  found=$(occurrences "$text")
  case "$found" in ''|*' '*) return 1 ;; esac
  where=$found
  mutated=${text/"$m_find"/"$m_repl"}
}

# Runs one test binary; prints the failing (or crashing) test, if any.
run_tests() {
  local binary=$1 log=$2 status
  timeout 300 "$build/tests/$binary" --gtest_fail_fast --gtest_color=no >>"$log" 2>&1
  status=$?
  [ $status -eq 0 ] && return 0
  local failed
  failed=$(grep -m1 '^\[  FAILED  \] [A-Za-z_]' "$log" | sed 's/^\[  FAILED  \] //; s/ (.*//; s/, where .*//')
  if [ -z "$failed" ]; then
    failed="$(grep '^\[ RUN      \]' "$log" | tail -1 | sed 's/^\[ RUN      \] //')"
    if [ $status -eq 124 ]; then failed="$failed (timed out)"; else failed="$failed (exit $status)"; fi
  fi
  echo "$failed"
  return 1
}

# The end-to-end tests (tests/e2e/NAME.py, run against vemtrix-cli and the
# site simulator) that exercise each source file, by the start of its path;
# every line that matches counts. What no line names (the window's code) has
# native tests only here: the Windows tests need the cross build.
E2E_MAP='
core/text cli_text_test cli_search_test
core/price cli_export_test
core/result_store cli_search_test cli_saved_files_test
core/settings cli_watch_test cli_search_test
core/command_line cli_search_test
core/ cli_search_test
catalogs/catalog_harvest cli_harvest_test
catalogs/ cli_catalogs_test
commands/catalog_download cli_harvest_test
commands/repeat_schedule cli_watch_test
commands/ cli_search_test cli_saved_files_test cli_export_test
harvest/alerts cli_alerts_test cli_mail_test cli_watch_test
harvest/mail cli_mail_test
harvest/deep_scan cli_deep_test cli_fault_matrix_test
harvest/site_pace cli_kijiji_today_test cli_fault_matrix_test
harvest/search_run cli_search_test cli_fault_matrix_test cli_watch_test
harvest/run_control cli_search_test cli_watch_test cli_deep_test
harvest/http_get cli_fault_matrix_test cli_https_test cli_search_test
harvest/update_check cli_search_test
harvest/ cli_search_test
platform/tls cli_https_test
platform/ cli_fault_matrix_test
sites/craigslist cli_today_craigslist_test cli_search_test
sites/kijiji cli_kijiji_today_test cli_search_test
sites/ cli_sitesim_test cli_hostile_test
output/html cli_export_test html_browser_test
output/ cli_export_test cli_saved_files_test
'

# The end-to-end tests of a source file, space-separated, each once.
e2e_tests_for() {
  local file=$1 prefix tests test seen=" "
  while read -r prefix tests; do
    [ -n "$prefix" ] && [[ "$file" == "$prefix"* ]] || continue
    for test in $tests; do
      [[ "$seen" == *" $test "* ]] || seen="$seen$test "
    done
  done <<<"$E2E_MAP"
  printf '%s' "${seen# }"
}

# Runs one end-to-end test against build/mutate's vemtrix-cli; prints the
# failing test case, if any.
run_e2e() {
  local test=$1 log=$2 status
  echo "== $test" >>"$log"
  VEMTRIX_CLI="$build/vemtrix-cli" VEMTRIX_SITESIM="$root/tools/sitesim/sitesim.py" \
    timeout 600 python3 "$root/tests/e2e/$test.py" -f >>"$log" 2>&1
  status=$?
  [ $status -eq 0 ] && return 0
  local failed
  failed=$(sed -n '/^== '"$test"'$/,$p' "$log" | grep -m1 -E '^(FAIL|ERROR): ' | sed -E 's/^(FAIL|ERROR): //; s/ \(.*//')
  [ -n "$failed" ] || failed="exit $status"
  [ $status -eq 124 ] && failed="$failed, timed out"
  echo "$test: $failed"
  return 1
}

if [ "$list_only" = 0 ]; then
  for tool in cmake ninja g++; do
    command -v "$tool" >/dev/null 2>&1 || { "$root/scripts/setup.sh"; break; }
  done
  e2e_wanted=""
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in ''|'#'*) continue ;; esac
    [ -n "$only" ] && case "$line" in *"$only"*) ;; *) continue ;; esac
    parse "$line" && e2e_wanted="$e2e_wanted $(e2e_tests_for "$m_file")"
  done <"$mutants"
  e2e_wanted=$(printf '%s\n' $e2e_wanted | sort -u | tr '\n' ' ')
  echo "mutate: building build/mutate (-j$jobs) and checking the tests pass unmutated"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMTRIX_BUILD_BENCH=OFF >"$build/logs/configure.log" 2>&1 ||
    { echo "mutate: configure failed, see $build/logs/configure.log" >&2; exit 2; }
  if ! cmake --build "$build" -j "$jobs" --target vemtrix_unit_tests vemtrix_thread_tests >"$build/logs/baseline.log" 2>&1; then
    echo "mutate: the unmutated build fails, see $build/logs/baseline.log" >&2
    exit 2
  fi
  for binary in vemtrix_unit_tests vemtrix_thread_tests; do
    if caught=$(run_tests "$binary" "$build/logs/baseline.log"); then :; else
      echo "mutate: the unmutated tests fail ($caught), see $build/logs/baseline.log" >&2
      exit 2
    fi
  done
  if [ -n "${e2e_wanted// /}" ]; then
    echo "mutate: the end-to-end tests the mutants reach, unmutated:$e2e_wanted"
    if ! cmake --build "$build" -j "$jobs" --target vemtrix-cli >>"$build/logs/baseline.log" 2>&1; then
      echo "mutate: vemtrix-cli does not build unmutated, see $build/logs/baseline.log" >&2
      exit 2
    fi
    for test in $e2e_wanted; do
      if caught=$(run_e2e "$test" "$build/logs/baseline.log"); then :; else
        echo "mutate: the unmutated end-to-end test fails ($caught), see $build/logs/baseline.log" >&2
        exit 2
      fi
    done
  fi
fi

printf '%-3s %-9s %-34s %s\n' "#" "result" "where" "change / caught by"
n=0 ran=0 killed=0 native_kills=0 survived=0 unbuilt=0 broken=0
lineno=0
while IFS= read -r line || [ -n "$line" ]; do
  lineno=$((lineno + 1))
  case "$line" in ''|'#'*) continue ;; esac
  n=$((n + 1))  # numbered as in the file, so --only keeps --list's numbers
  [ -n "$only" ] && case "$line" in *"$only"*) ;; *) continue ;; esac
  ran=$((ran + 1))
  if ! parse "$line"; then
    printf '%-3s %-9s %s\n' "$n" "bad line" "$line"
    broken=$((broken + 1))
    continue
  fi
  found=""
  if [ ! -f "$root/$m_file" ] || ! mutate_text; then
    if [ -n "$found" ]; then
      set -- $found
      printf '%-3s %-9s %-34s %s\n' "$n" "ambiguous" "$m_file" "${change%% =>*}"
      printf '%-3s %-9s %-34s   line %s of %s: the text occurs %s times (lines %s); make it longer\n' \
        "" "" "" "$lineno" "$mutants" "$#" "${found// /, }"
    else
      printf '%-3s %-9s %-34s %s\n' "$n" "not found" "$m_file" "${change%% =>*}"
    fi
    broken=$((broken + 1))
    continue
  fi
  if [ "$list_only" = 1 ]; then
    printf '%-3s %-9s %-34s %s\n' "$n" "" "$m_file:$where" "$change"
    continue
  fi

  started=$SECONDS
  log="$build/logs/mutant-$n.log"
  echo "$line" >"$log"
  cp "$root/$m_file" "$backup"
  echo "$m_file" >"$applied_marker"
  printf '%s' "$mutated" >"$root/$m_file"
  if ! cmake --build "$build" -j "$jobs" --target vemtrix_unit_tests vemtrix_thread_tests >>"$log" 2>&1; then
    result="not built" caught=""
    unbuilt=$((unbuilt + 1))
  else
    result="survived" caught="" kind=""
    for binary in vemtrix_unit_tests vemtrix_thread_tests; do
      if ! caught=$(run_tests "$binary" "$log"); then
        result="killed" kind="native"
        break
      fi
    done
    e2e=$(e2e_tests_for "$m_file")
    if [ "$result" = survived ] && [ -n "$e2e" ]; then
      if ! cmake --build "$build" -j "$jobs" --target vemtrix-cli >>"$log" 2>&1; then
        result="not built" caught=""
      else
        for test in $e2e; do
          if ! caught=$(run_e2e "$test" "$log"); then
            result="killed" kind="end-to-end"
            break
          fi
        done
      fi
    fi
    case "$result" in
      killed) killed=$((killed + 1)); [ "$kind" = native ] && native_kills=$((native_kills + 1)) ;;
      survived) survived=$((survived + 1)) ;;
      *) unbuilt=$((unbuilt + 1)) ;;
    esac
  fi
  restore
  took=$((SECONDS - started))
  printf '%-3s %-9s %-34s %s\n' "$n" "$result" "$m_file:$where" "$change"
  [ -n "$caught" ] && printf '%-3s %-9s %-34s   caught by %s test %s (%d s)\n' "" "" "" "$kind" "$caught" "$took"
  [ "$result" = survived ] &&
    printf '%-3s %-9s %-34s   no native test%s noticed it (%d s)\n' "" "" "" "${e2e:+ nor end-to-end test (${e2e% })}" "$took"
  [ "$result" = "not built" ] && printf '%-3s %-9s %-34s   does not compile, see %s\n' "" "" "" "${log#"$root"/}"
done <"$mutants"

[ "$list_only" = 1 ] && exit $(( broken > 0 ))
echo "mutate: $ran mutants, $killed killed ($native_kills by native tests, $((killed - native_kills)) by end-to-end tests), $survived survived, $unbuilt not built, $broken not applied; $((SECONDS / 60)) min $((SECONDS % 60)) s"
[ $survived -eq 0 ] && [ $unbuilt -eq 0 ] && [ $broken -eq 0 ]
