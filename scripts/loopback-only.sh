#!/bin/sh
# Runs a program in a network namespace of its own whose only interface is loopback, so that nothing
# it or its children send (a browser, ICE gathering) can leave the machine. Root makes the namespace
# directly; anyone else through a user namespace in which they are root.
#
#     loopback-only.sh ./browser_test --gtest_filter=...
set -eu
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec unshare --map-root-user --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
