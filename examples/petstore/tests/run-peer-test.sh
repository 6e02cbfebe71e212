#!/usr/bin/env bash
# Serves the description with the validating mock server on a free port of 127.0.0.1 and runs
# the peer test against it. Arguments: the test program, the tools folder, the description.
set -euo pipefail
program=$1
tools=$2
description=$3
prism="$tools/node_modules/.bin/prism"
if [ ! -x "$prism" ]; then
  echo "the mock server is not installed at $prism (scripts/deps test installs it with npm)" >&2
  exit 1
fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
log=$(mktemp)
"$prism" mock --errors -h 127.0.0.1 -p "$port" "$description" > "$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 1 100); do
  if python3 -c "import socket,sys; s=socket.socket(); sys.exit(s.connect_ex(('127.0.0.1', $port)))"; then
    break
  fi
  sleep 0.2
done
if "$program" "http://127.0.0.1:$port"; then
  exit 0
fi
echo "--- mock server log ---" >&2
cat "$log" >&2
exit 1
