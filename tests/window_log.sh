# Sourced by the tests that drive the real program: they follow its console in the file "log", and
# "$pid" is the program.

# The test's work folder, made current, and at exit the program stopped and the folder removed; fail()
# keeps the log as /tmp/quorrin-$1-test.log.
inWorkFolder() {
    work=$(mktemp -d)
    pid=
    keptLog=/tmp/quorrin-$1-test.log
    trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
    cd "$work" || exit 1
}
fail() { echo "FAIL: $*"; cp log "$keptLog" 2>/dev/null; exit 1; }

# Waits until the log has grown a line matching $1 after byte offset $2, within $3 seconds (default 60).
waitFor() {
    for _ in $(seq $((${3:-60} * 10))); do
        tail -c +"$(($2 + 1))" log | grep -q -- "$1" && return 0
        kill -0 "$pid" 2>/dev/null || fail "quorrin ended early"
        sleep 0.1
    done
    fail "no '$1' within ${3:-60} s"
}
mark() { stat -c %s log; }
frames() { grep -c "msec/frame" log; }
# Waits until no frame has been drawn for 2 s (at most 4 minutes).
settle() {
    local n
    n=$(frames)
    for _ in $(seq 120); do
        sleep 2
        [ "$(frames)" = "$n" ] && return 0
        n=$(frames)
    done
    fail "frames never stopped"
}
