#!/qb/bin/sh
# as-user COMMAND [ARGS...]: runs COMMAND as qbtest, the VM's unprivileged user (uid 1000, no
# supplementary groups), with its own HOME and XDG_RUNTIME_DIR. Device nodes in the VM belong to
# root with mode 0600, so such a command sees "permission denied" (errno 13) on them.
if [ $# -eq 0 ]; then
    echo "usage: as-user COMMAND [ARGS...]" >&2
    exit 2
fi
export HOME=/home/qbtest USER=qbtest LOGNAME=qbtest XDG_RUNTIME_DIR=/run/user/${QB_TEST_UID:-1000}
exec su -p -s /qb/bin/sh qbtest -c 'exec "$0" "$@"' "$@"
