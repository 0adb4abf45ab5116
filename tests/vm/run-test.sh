#!/qb/bin/sh
# run-test: runs the test command as the VM's /init does, as root or, for a test declared with
# --user, as the unprivileged user. In a --shell session, type run-test to start it by hand.
. /qb/config
if [ "$QB_AS_USER" = 1 ] && [ "$(id -u)" = 0 ]; then
    exec /qb/bin/as-user /qb/bin/run-test-command "$@"
fi
exec /qb/bin/run-test-command "$@"
