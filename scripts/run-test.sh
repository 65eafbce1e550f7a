#!/bin/sh
# Runs a test program for CTest (every test program's launcher). A test that
# CTest gave one of the JACK servers that scripts/test.sh starts (resource
# "jack": CTEST_RESOURCE_GROUP_0_JACK is "id:<n>,slots:1") talks to that server.
case "${CTEST_RESOURCE_GROUP_0_JACK:-}" in
  id:*)
    if [ -n "${TF_JACK_SERVER_BASE:-}" ]; then
      id="${CTEST_RESOURCE_GROUP_0_JACK#id:}"
      TF_JACK_SERVER="$TF_JACK_SERVER_BASE-${id%%,*}"
      JACK_DEFAULT_SERVER="$TF_JACK_SERVER"
      export TF_JACK_SERVER JACK_DEFAULT_SERVER
    fi
    ;;
esac
exec "$@"
