#!/usr/bin/env bash
# Runs a command against a private Xvfb server. The server picks a free display number itself
# (-displayfd), so several of these may run at once, unlike xvfb-run -a.
set -euo pipefail
source "$(dirname "$0")/../../scripts/xvfb-session.sh"
xvfb_session
"$@"
