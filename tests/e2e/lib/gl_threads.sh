# Sourced by the real-window tests, which define fail and PID.
# Fails when the process $PID runs a thread of a GL driver: the frames are
# drawn in software and shown without a GL context.
no_gl_threads() {
  names=$(cat /proc/"$PID"/task/*/comm 2>/dev/null)
  [ -n "$names" ] || fail "no threads of process $PID"
  gl=$(echo "$names" | grep -Ei '^(llvmpipe|gl)' | sort -u | tr '\n' ' ')
  [ -z "$gl" ] || fail "$1: GL threads: $gl"
  echo "$1: $(echo "$names" | grep -c .) threads, none of GL"
}
