# Sourced by the scripts: times the stages of a build or test run.
#   tf_stage <name> <command...>   runs the command, then prints how long it
#                                  took; with TF_STAGE_LOG set, also appends
#                                  "<name>\t<seconds>\t<status>" to that file.
# Returns the command's status.
tf_stage() {
  local name="$1" start end status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  end=$(date +%s)
  printf '== %s: %d s%s\n' "$name" $((end - start)) "$([ $status -eq 0 ] || echo " (failed, status $status)")"
  if [ -n "${TF_STAGE_LOG:-}" ]; then
    printf '%s\t%d\t%d\n' "$name" $((end - start)) "$status" >>"$TF_STAGE_LOG"
  fi
  return $status
}
