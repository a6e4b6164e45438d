#!/usr/bin/env bash
# The bash completion of trax, without the bash-completion package: each
# case sets COMP_LINE, COMP_POINT, COMP_WORDS and COMP_CWORD as bash sets
# them for the line (':' and the quotes are in COMP_WORDBREAKS, so bash
# splits "C:\" into C, : and \), calls the function as bash calls it, and
# compares COMPREPLY.  Usage: completion_test.sh completion/trax.bash
set -u
source "$1" || exit 1
failed=0

# expect 'LINE' 'WORD...' -- 'REPLY...'
#   WORD...: COMP_WORDS, the last one the word at the cursor (at the end).
#   The word readline replaces is the last one without its opening quote,
#   or empty when the last one is ':' (the text after the colon).
expect()
{
    local line=$1
    shift
    local -a words=() want=()
    while [[ $1 != -- ]]; do words+=("$1"); shift; done
    shift
    want=("$@")
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    local text=${words[COMP_CWORD]}
    [[ $text == : ]] && text=''
    text=${text#[\'\"]}
    COMPREPLY=()
    _trax trax "$text" "${words[COMP_CWORD - 1]}"
    local got
    got=$(printf '[%s]' "${COMPREPLY[@]}")
    local wanted
    wanted=$(printf '[%s]' "${want[@]}")
    [[ ${#want[@]} -eq 0 ]] && wanted=''
    [[ ${#COMPREPLY[@]} -eq 0 ]] && got=''
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: $line"
        echo "  want $wanted"
        echo "  got  $got"
        failed=1
    fi
}

# The line with the reply put in for the word readline replaces, split into
# words by the shell itself.
words_after()
{
    local line=$1 text=$2 reply=$3
    local -a argv
    eval "argv=(${line:0:${#line}-${#text}}$reply)"
    printf '[%s]' "${argv[@]}"
}

unset TRAX_DRIVES

# A switch after the quoted drive and path.
expect "trax 'C:\\' /t"   trax "'C:\\'" /t          --  /t: /tree
expect "trax 'C:\\' /tr"  trax "'C:\\'" /tr         --  /tree
expect "trax 'C:\\' /ST"  trax "'C:\\'" /ST         --  /status
expect "trax 'C:\\' /lp"  trax "'C:\\'" /lp         --  /lpt1 /lpt2 /lpt3 /lptx
expect "trax 'C:\\' /c:"  trax "'C:\\'" /c :        --
expect "trax 'C:\\' /x"   trax "'C:\\'" /x          --

# Typed bare, C:\ /t gives the blank to the backslash: the reply doubles the
# backslash, so that the path and the switch become two words.
expect 'trax C:\ /t'      trax C : '\ /t'           --  '\\ /t:' '\\ /tree'
got=$(words_after 'trax C:\ /t' '\ /t' '\\ /tree')
[[ $got == '[trax][C:\][/tree]' ]] || { echo "FAIL: C:\\ /tree splits as $got"; failed=1; }

# Drives for the first argument: C: and Z: without a drive map.
expect 'trax '            trax ''                   --  "'C:\\" "'Z:\\"
expect 'trax z'           trax z                    --  "'Z:\\"
expect 'trax C:'          trax C :                  --  '\\'
got=$(words_after 'trax C:' '' '\\')
[[ $got == '[trax][C:\]' ]] || { echo "FAIL: C: completes to $got"; failed=1; }
# After an opening quote, never one match alone: readline would close the
# quote behind C:\ and the rest of the path would land outside it.  The two
# replies leave their common start, C:\, inside the open quote.
expect "trax 'C"          trax "'C"                 --  'C:\' 'C:\*.*'
expect 'trax "z'          trax '"z'                 --  'z:\\' 'z:\\*.*'
expect 'trax /'           trax /                    --  '/\?'

# The letters of the drive map, for the first argument and for /d:.
export TRAX_DRIVES='c=/srv/c;D=/srv/d|DATA;Q=/tmp'
expect 'trax '            trax ''                   --  "'C:\\" "'D:\\" "'Q:\\"
expect 'trax d'           trax d                    --  "'D:\\"
expect "trax 'C:\\' /d:"  trax "'C:\\'" /d :        --  'CDQ' '\?'
unset TRAX_DRIVES

if ((failed)); then
    exit 1
fi
echo "completion: all cases passed"
