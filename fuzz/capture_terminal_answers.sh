#!/usr/bin/env bash
# capture_terminal_answers.sh [TERMINAL...] — records what real terminals send back (xterm and kitty on
# a virtual X server, tmux; default all three) and writes it as seeds of fuzz_terminal_input into
# fuzz/corpus/terminal_input: the answers to the colour queries (OSC 4 and OSC 11, asked with BEL and
# with ST), to both device-attributes queries, to a status request, to XTVERSION and to a cursor
# position report, and the bytes of the Escape, "]" and arrow keys (in both cursor modes) and of a
# bracketed paste.  Each capture is a seed in one read and cut into reads of one byte, an answer to a
# request with that request asked before; the Escape key also with a pause after it; and the answers
# to a show's first frames, some of them lost, and asked for faster than they come.  Needs what
# scripts/setup.sh --tests installs.
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=$PWD/fuzz/corpus/terminal_input
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$corpus"
display=:$((90 + RANDOM % 100))

# The program in the terminal: raw mode, each query and what comes back, then each key as it is
# pressed from outside (asked for through a file).
cat >"$work/inside.py" <<'EOF'
import os, select, sys, termios, time, tty
out, keys = sys.argv[1], sys.argv[2:]
fd = os.open('/dev/tty', os.O_RDWR)
saved = termios.tcgetattr(fd)
tty.setraw(fd)
def drain(wait):
    got, end = b'', time.time() + wait
    while select.select([fd], [], [], max(0, end - time.time()))[0]:
        got += os.read(fd, 4096)
        end = time.time() + 0.3
    return got
# the program's own queries at start-up
queries = [('startup', b'\x1b]4;1;?\x1b\\\x1b]11;?\x1b\\\x1b[>0q\x1b[>c\x1b[c'),
           ('osc4-bel', b'\x1b]4;1;?\x07'), ('osc4-st', b'\x1b]4;1;?\x1b\\'),
           ('osc11-bel', b'\x1b]11;?\x07'), ('osc11-st', b'\x1b]11;?\x1b\\'),
           ('da1', b'\x1b[c'), ('da2', b'\x1b[>c'), ('status', b'\x1b[5n'), ('xtversion', b'\x1b[>0q'),
           ('cursor-position', b'\x1b[6n')]
try:
    drain(0.5)
    for name, query in queries:
        os.write(fd, query)
        open(os.path.join(out, 'answer-' + name), 'wb').write(drain(1.5))
    os.write(fd, b'\x1b[?2004h')  # bracketed paste on
    for name in keys:
        if name == 'up-application':
            os.write(fd, b'\x1b[?1h')  # cursor keys in application mode
        if name == 'paste':
            os.write(fd, b'\x1b[Hpasted')  # a word to select and paste
        open(os.path.join(out, 'ready-' + name), 'w').close()
        open(os.path.join(out, 'key-' + name), 'wb').write(drain(1.5))
    os.write(fd, b'\x1b[?2004l\x1b[?1l')
finally:
    termios.tcsetattr(fd, termios.TCSADRAIN, saved)
    open(os.path.join(out, 'done'), 'w').close()
EOF

keys=(escape bracketright up down left right up-application paste)

press() {  # TERMINAL WINDOW KEY
    local xkey
    case $3 in
    escape) xkey=Escape ;; bracketright) xkey=bracketright ;; up | up-application) xkey=Up ;;
    down) xkey=Down ;; left) xkey=Left ;; right) xkey=Right ;; paste) xkey= ;;
    esac
    if [ "$1" = tmux ]; then
        if [ -z "$xkey" ]; then
            tmux -L capture set-buffer pasted
            tmux -L capture paste-buffer -p -t capture
        elif [ "$xkey" = bracketright ]; then
            tmux -L capture send-keys -t capture ']'
        else
            tmux -L capture send-keys -t capture "$xkey"
        fi
    elif [ -z "$xkey" ]; then  # a double click selects the word, the middle button pastes it
        DISPLAY=$display xdotool windowfocus --sync "$2" mousemove --window "$2" 12 8 click --repeat 2 1 \
            sleep 0.3 click 2
    else
        DISPLAY=$display xdotool windowfocus --sync "$2" key "$xkey"
    fi
}

capture() {  # TERMINAL DIRECTORY
    local terminal=$1 out=$2 window= server=
    mkdir -p "$out"
    local command=(python3 "$work/inside.py" "$out" "${keys[@]}")
    case $terminal in
    tmux) tmux -L capture -f /dev/null new-session -d -s capture -x 80 -y 24 "${command[*]}" ;;
    xterm | kitty)
        Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
        server=$!
        sleep 1
        if [ "$terminal" = xterm ]; then
            DISPLAY=$display xterm -e "${command[@]}" 2>/dev/null &
        else
            DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE "${command[@]}" 2>/dev/null &
        fi
        for _ in $(seq 50); do
            window=$(DISPLAY=$display xdotool search --onlyvisible --class "$terminal" 2>/dev/null | head -1 || true)
            [ -n "$window" ] && break
            sleep 0.2
        done
        ;;
    *) echo "capture_terminal_answers: no terminal \"$terminal\"" >&2; exit 1 ;;
    esac
    for key in "${keys[@]}"; do
        for _ in $(seq 100); do [ -e "$out/ready-$key" ] && break; sleep 0.1; done
        sleep 0.2
        press "$terminal" "$window" "$key"
    done
    for _ in $(seq 100); do [ -e "$out/done" ] && break; sleep 0.1; done
    rm -f "$out"/ready-* "$out"/done
    if [ "$terminal" = tmux ]; then tmux -L capture kill-server 2>/dev/null || true; else kill "$server"; fi
}

# A seed: the count of entries, the entries (two bytes each: the read's length less one, with bit 7 for
# a pause after it; the requests sent before it, two bits each), then the stream.  Bytes the corpus
# holds already are not written again.
seed() {  # NAME ENTRIES(hex) CAPTURE...
    local entries=$2 file=$corpus/$1
    shift 2
    {
        printf "\\x$(printf %02x $((${#entries} / 4)))"
        [ -n "$entries" ] && printf "$(sed 's/../\\x&/g' <<<"$entries")"
        cat "$@"
    } >"$file"
    for other in "$corpus"/*; do
        if [ "$other" != "$file" ] && cmp -s "$other" "$file"; then
            rm "$file"
            return
        fi
    done
}

request() {  # CAPTURE: the request its answer answers, as two bits (1 status, 2 cursor, 3 attributes)
    case $1 in
    answer-status) echo 01 ;; answer-cursor-position) echo 02 ;; answer-da1 | answer-startup) echo 03 ;; *) echo 00 ;;
    esac
}

length() {  # FILE: its length less one, in hex
    printf %02x $(($(stat -c %s "$1") - 1))
}

terminals=("$@")
[ ${#terminals[@]} -gt 0 ] || terminals=(xterm kitty tmux)
for t in "${terminals[@]}"; do
    capture "$t" "$work/$t"
    for f in "$work/$t"/*; do
        [ -s "$f" ] || continue  # a query this terminal does not answer
        name=$(basename "$f")
        asked=$(request "$name")
        if [ "$asked" = 00 ]; then seed "$t-$name" "" "$f"; else seed "$t-$name" "7f$asked" "$f"; fi
        seed "$t-$name-bytewise" "00$asked" "$f"
        if [ "$name" = key-escape ]; then seed "$t-$name-pause" "8000" "$f"; fi
    done
    # The first frames: a status request answered, a cursor request answered, then both asked and the
    # status answer lost, then both and the probe asked and only the probe answered.
    status=$work/$t/answer-status cursor=$work/$t/answer-cursor-position probe=$work/$t/answer-da1
    if [ -s "$status" ] && [ -s "$cursor" ] && [ -s "$probe" ]; then
        seed "$t-frames" "$(length "$status")01$(length "$cursor")02$(length "$cursor")09$(length "$probe")39" \
            "$status" "$cursor" "$cursor" "$probe"
        # The same bytes, each read after three more requests: more than the queue holds.
        seed "$t-frames-flood" "0019" "$status" "$cursor" "$probe"
    fi
done
echo "capture_terminal_answers: $(ls "$corpus" | wc -l) seeds in $corpus"
