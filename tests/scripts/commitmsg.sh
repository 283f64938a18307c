#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The commit-msg hook: which messages it takes and which it refuses.
#   commitmsg.sh <hook> <scratch folder>
set -uo pipefail
hook=$1
scratch=$2
mkdir -p "$scratch"
long="Make the subject line of this commit message run on past the limit"
failed=0

# expect <accepted|refused> <case> <message>
expect() {
    printf '%s' "$3" >"$scratch/message"
    if bash "$hook" "$scratch/message" 2>"$scratch/said"; then got=accepted; else got=refused; fi
    if [[ $got != "$1" ]]; then
        echo "FAIL $2: $got, expected $1; the hook said: $(cat "$scratch/said")"
        failed=1
    else
        echo "ok   $2: $got"
    fi
}

good=$'Keep the subject short\n\nThe body says why.\n'
expect accepted "subject, blank line, body" "$good"
expect accepted "72 characters" "$(printf '%-72s' "Make it exactly seventy-two characters" | tr ' ' x)"$'\n\nWhy.\n'
expect accepted "comment lines and trailing blank lines" $'Keep it short\n\nWhy.\n\n# Please enter the commit message\n#\n\n'
expect accepted "what follows the scissors" $'Keep it short\n\nWhy.\n# ------------------------ >8 ------------------------\ndiff --git a/x b/x\n'
expect accepted "a merge git wrote" $'Merge branch \'buildlist\'\n'
expect accepted "a fixup" "fixup! $long and on"$'\n'
expect refused "73 characters" "$(printf '%-73s' "Make it seventy-three characters" | tr ' ' x)"$'\n\nWhy.\n'
expect refused "a long subject with its reason packed in" "$long, because the body is where the reason goes"$'\n\nWhy.\n'
expect refused "no body" $'Keep the subject short\n'
expect refused "no blank line" $'Keep the subject short\nThe body says why.\n'
expect refused "a blank line and no body" $'Keep the subject short\n\n\n'
expect refused "a full stop" $'Keep the subject short.\n\nWhy.\n'
expect refused "empty" $'# only a comment\n'
expect refused "an empty subject" $'\nThe body says why.\n'
exit $failed
