# The benchmark's sections, sourced by ./bench: each section's output is shown and kept, the goals
# it marks MISSED are gathered, and no section stops the ones after it.
#   sections_begin LOG-FOLDER
#   section TITLE COMMAND...   runs one section; the rows it marks MISSED (and its "goal missed"
#                              lines) join the list, and so does the section itself when it ended
#                              in failure without naming a missed goal
#   sections_end WHAT          prints how long WHAT took and the list; status 1 if it is not empty

sections_begin() {
  section_logs=$1
  rm -rf "$section_logs"
  mkdir -p "$section_logs"
  sections_missed=()
  sections_failed=()
  sections_count=0
  sections_began=$SECONDS
}

section() {
  local title=$1 log status line found=0
  shift
  sections_count=$((sections_count + 1))
  log=$section_logs/$sections_count.txt
  echo
  echo "== $title =="
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  while IFS= read -r line; do
    sections_missed+=("$title: $line")
    found=1
  done < <(grep -E '(^|[| ])MISSED([ :]|$)|^goal missed:' "$log" | sed -E 's/ *\| */ | /g; s/ +/ /g; s/^ //')
  [ "$status" -eq 0 ] || [ $found -eq 1 ] || sections_failed+=("$title: ended with status $status")
  return 0
}

sections_end() {
  local took=$((SECONDS - sections_began))
  echo
  echo "$1 took $((took / 60)) min $((took % 60)) s"
  if [ ${#sections_missed[@]} -eq 0 ] && [ ${#sections_failed[@]} -eq 0 ]; then
    echo "every goal met"
    return 0
  fi
  if [ ${#sections_missed[@]} -gt 0 ]; then
    echo "goals missed:"
    printf '  %s\n' "${sections_missed[@]}"
  fi
  if [ ${#sections_failed[@]} -gt 0 ]; then
    echo "sections that did not finish:"
    printf '  %s\n' "${sections_failed[@]}"
  fi
  return 1
}
