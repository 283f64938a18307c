#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the project's git hooks for a contributor's clone: git then runs
# scripts/hooks/commit-msg on each message, as the repository holds it.
#   bash scripts/hooks.sh
set -euo pipefail
cd "$(dirname "$0")/.."
git config core.hooksPath scripts/hooks
echo "git now runs the hooks in scripts/hooks (undo: git config --unset core.hooksPath)"
