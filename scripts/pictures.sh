#!/usr/bin/env bash
# pictures.sh [--quick] [--build DIR] [--out DIR] [--site DIR] — remakes the pictures of the presentation under docs/
# from the program's own output: it records the show on the recorder's virtual clock (so every run
# makes the same pictures), exports the textures through the marker file, plays one recorded frame
# into a real terminal (kitty) under Xvfb, and puts them together with ImageMagick and libwebp's img2webp.
#
#   docs/phases.png            the nine phases, one frame each, with their music orders
#   docs/preview.webp          a few seconds of the scenes, lossless (the 16 shades exactly)
#   docs/three-displays.png    one frame as the terminal, the window and the recorder show it
#   docs/textures.png          the thirteen generated textures
#   docs/soundtrack-sound.png  the recording's sound through sox
#   docs/web-page.png          the web page in headless Chromium, held on a frame (with --site only)
#   packaging/icons/*.png      the desktop icon, cut from a frame
#
# --quick makes a preview of a few frames only (the other pictures come out the same) and is what the
# test runs;
# --build DIR takes the programs from a build instead of building build/; --out DIR writes the
# pictures there instead of docs/ and packaging/icons/; --site DIR also makes the web page's picture
# from the site that scripts/web.sh made in DIR (scripts/web-screenshot.py).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

quick=0
build=
out=
site=
while [[ $# -gt 0 ]]; do
  case $1 in
    --quick) quick=1 ;;
    --build) build=${2:?--build needs a directory}; shift ;;
    --out) out=${2:?--out needs a directory}; shift ;;
    --site) site=${2:?--site needs a directory}; shift ;;
    *) echo "usage: scripts/pictures.sh [--quick] [--build DIR] [--out DIR] [--site DIR]" >&2; exit 2 ;;
  esac
  shift
done
if [[ -z "$build" ]]; then
  build=build
  scripts/build.sh "$build" >/dev/null
fi
build=$(cd "$build" && pwd)
docs=${out:-$root/docs}
icons=${out:-$root/packaging/icons}
mkdir -p "$docs" "$icons"
docs=$(cd "$docs" && pwd)
icons=$(cd "$icons" && pwd)
program=$build/kradulf6
terminal_frame=$build/tools/terminal_frame/terminal_frame
for tool in "$program" "$terminal_frame"; do
  [[ -x "$tool" ]] || { echo "pictures: $tool is missing (build it first)" >&2; exit 1; }
done
for tool in convert montage img2webp sox Xvfb kitty xwd xdotool; do
  command -v "$tool" >/dev/null || { echo "pictures: $tool is missing (scripts/setup.sh --tests installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
  [[ -z "$xvfb" ]] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
# No time stamps or ImageMagick's own text chunks: the same input makes the same file.
png_out=(-strip -depth 8 -define png:exclude-chunks=date,time)

# The recording: 80 s of music time, the soundtrack once and its return to order 12 (the last phase
# starts at about 52 s); the marker file in the working directory makes the program write its
# textures as well.
fps=20
(cd "$work" && touch netscape.sux && "$program" --record rec --fps "$fps" --seconds 80 >console.txt)
log=$work/rec/frames.tsv

# The first recorded frame at or after order O, row R.
frame_at() {
  local f
  f=$(awk -v o="$1" -v r="$2" 'NR > 1 && $3 == o && $4 >= r { print $1; exit }' "$log")
  [[ -n "$f" ]] || { echo "pictures: the recording never reaches order $1, row $2" >&2; exit 1; }
  printf '%s/rec/frame-%05d.png' "$work" "$f"
}

# --- The nine phases: phase, what it shows, its orders, and the moment shown (order, row).
phases=(
  "1|title zoom|0–1|0|60"
  "2|title zoom|2–3|2|60"
  "3|title zoom|4–5|4|60"
  "4|title zoom|6–7|6|60"
  "5|sphere interior|8–9|8|44"
  "6|light-mapped spheres|10–11|11|28"
  "7|tube and glow torus|12–13|13|14"
  "8|zoom layers|14–15|15|28"
  "9|tube, waving torus, title|16 on|18|12"
)
tiles=()
for entry in "${phases[@]}"; do
  IFS='|' read -r phase what orders order row <<<"$entry"
  tile=$work/phase$phase.png
  convert "$(frame_at "$order" "$row")" -filter point -resize 200% \
    -background '#202020' -fill '#e8e8e8' -font "$bold" -pointsize 15 \
    label:"Phase $phase: $what" -gravity center -append \
    -font "$font" -pointsize 13 -fill '#a8a8a8' label:"orders $orders · shown: order $order, row $row" -append \
    "$tile"
  tiles+=("$tile")
done
montage "${tiles[@]}" -tile 3x -geometry +8+8 -background '#202020' "${png_out[@]}" "$docs/phases.png"

# --- The preview: about 1.5 s of each scene phase, the picture doubled with nearest pixels, and
# lossless WebP so that every frame keeps its 16 shades exactly (no dithering, no blur).
segments=("8 36" "11 8" "12 2" "15 16" "16 2" "18 2")
per_segment=$(( fps * 3 / 2 ))
[[ $quick -eq 0 ]] || per_segment=2
mkdir "$work/preview"
n=0
for segment in "${segments[@]}"; do
  first=$(frame_at $segment)
  first=${first##*frame-}
  first=$((10#${first%.png}))
  for ((k = 0; k < per_segment; ++k)); do
    convert "$(printf '%s/rec/frame-%05d.png' "$work" $((first + k)))" -filter point -resize 400% \
      "$(printf '%s/preview/%04d.png' "$work" $n)"
    n=$((n + 1))
  done
done
img2webp -loop 0 -lossless -d $((1000 / fps)) "$work"/preview/*.png -o "$docs/preview.webp" >/dev/null 2>&1

# --- The thirteen textures, as the marker file exported them.
texture_tiles=()
for k in $(seq -w 0 12); do
  name="texmap$k"
  [[ $k == 00 ]] && label="$name (font)" || label=$name
  # The files are stored bottom row first; ImageMagick only notes that until told to -auto-orient.
  convert "$work/$name.tga" -auto-orient -resize 50% -background '#202020' -fill '#e8e8e8' -font "$font" -pointsize 13 \
    label:"$label" -gravity center -append "$work/$name.png"
  texture_tiles+=("$work/$name.png")
done
montage "${texture_tiles[@]}" -tile 5x -geometry +6+6 -background '#202020' "${png_out[@]}" "$docs/textures.png"

# --- The soundtrack's spectrogram: the recording's audio.wav, which is the same at any frame rate.
sox "$work/rec/audio.wav" -n remix - spectrogram -x 1200 -Y 420 -z 90 -c kradulf6 -t "kradulf6 soundtrack" \
  -o "$docs/soundtrack-sound.png"

# --- One frame three ways.  The frame: the first portrait of phase 5, which stays on screen, the same
# in every respect, on rows 8 and 9 (no flash is running then).
shown=$(frame_at 8 8)

# The terminal: the bytes the terminal backend sends for this frame, played into kitty (160 x 50 cells;
# palette mode, as in a live run there: its 16 colours set to the VGA's) on a virtual X display, and a
# screenshot of its window.  kitty draws the block characters itself, exactly to the cell, so the
# picture does not depend on how a font's glyphs happen to cover their cells.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
# Xvfb writes its display number once it takes connections; on a busy machine that can take a while.
for _ in $(seq 600); do
  [[ -s "$work/display" ]] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "pictures: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[[ -s "$work/display" ]] || { echo "pictures: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
"$terminal_frame" "$shown" palette >"$work/frame.bytes"
# Mesa's software renderer stands in for a graphics card.
LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o background=#000000 -o 'font_family=DejaVu Sans Mono' \
  -o font_size=7 -o remember_window_size=no -o initial_window_width=160c -o initial_window_height=50c \
  -o placement_strategy=top-left -o window_padding_width=0 -o cursor_blink_interval=0 --title kradulf6-terminal \
  sh -c "printf '\033[?25l'; cat '$work/frame.bytes'; : >'$work/painted'; exec sleep 60" >/dev/null 2>&1 &
terminal=$!
window=
for _ in $(seq 600); do
  window=$(xdotool search --name kradulf6-terminal 2>/dev/null | head -1) && [[ -n "$window" ]] && break
  kill -0 "$terminal" 2>/dev/null || break
  sleep 0.1
done
[[ -n "$window" ]] || { echo "pictures: kitty did not open" >&2; exit 1; }
# The bytes are written once "painted" exists; kitty has drawn them when two screenshots a moment
# apart agree.
for _ in $(seq 600); do [[ -e "$work/painted" ]] && break; sleep 0.1; done
[[ -e "$work/painted" ]] || { echo "pictures: kitty did not take the frame" >&2; exit 1; }
shoot() { xwd -id "$window" -silent | convert xwd:- -strip "$1"; }
shoot "$work/terminal.png"
for _ in $(seq 100); do
  sleep 0.3
  shoot "$work/terminal-again.png"
  cmp -s "$work/terminal.png" "$work/terminal-again.png" && break
  mv "$work/terminal-again.png" "$work/terminal.png"
done
kill "$terminal"
# Only the 160 x 50 cells: kitty may leave a line of its window beyond them.
convert "$work/terminal.png" \
  -crop "$(identify -format '%[fx:floor(w/160)*160]x%[fx:floor(h/50)*50]+0+0' "$work/terminal.png")" +repage \
  "$work/terminal.png"

# The window: the capture's VGA look is the window's picture (720 x 400 dots of 9-dot cells, at 4:3),
# frame for frame on the same virtual clock as the recording.
shown_index=${shown##*frame-}
shown_index=$((10#${shown_index%.png}))
window_picture=
if "$program" --help | grep -q -- '--look'; then
  (cd "$work" && "$program" --capture vga.mkv --look vga --size 720x540 --fps "$fps" \
     --seconds "$(( shown_index / fps + 1 ))" >/dev/null)
  ffmpeg -loglevel error -i "$work/vga.mkv" -vf "select=eq(n\,$shown_index)" -frames:v 1 "$work/window.png"
  window_picture=$work/window.png
fi

# Each whole, at one height; below, the same 32 x 20 pixels of the picture (the eyes) enlarged in each,
# where the cells show: the terminal's two pixels a cell one above the other, the window's 9-dot cells
# (a 4-dot and a 5-dot half) stretched to 4:3, the recorder's square pixels.
height=200
detail=200
x0=40 y0=36 w=32 h=20
cells() { identify -format "%[fx:w/$1]" "$2"; }
convert "$work/terminal.png" -resize "x$height" "$work/terminal-whole.png"
cw=$(cells 160 "$work/terminal.png") ch=$(identify -format '%[fx:h/50]' "$work/terminal.png")
convert "$work/terminal.png" -crop "$((w * cw))x$((h * ch / 2))+$((x0 * cw))+$((y0 * ch / 2))" +repage \
  -filter point -resize "x$detail" "$work/terminal-detail.png"
convert "$shown" -filter point -resize "x$height" "$work/recorder-whole.png"
convert "$shown" -crop "${w}x$h+$x0+$y0" +repage -filter point -resize "x$detail" "$work/recorder-detail.png"
panels=("terminal|the terminal (kitty, 160 × 50 cells)")
if [[ -n "$window_picture" ]]; then
  convert "$window_picture" -resize "x$height" "$work/window-whole.png"
  # 720 x 540 from 720 x 400 dots: a pixel pair is a 9-dot cell, a pixel row 4 scanlines = 5.4 rows.
  convert "$window_picture" -crop "$((w * 9 / 2))x$((h * 54 / 10))+$((x0 * 9 / 2))+$((y0 * 54 / 10))" +repage \
    -filter point -resize "x$detail" "$work/window-detail.png"
  panels+=("window|the window (720 × 400 dots at 4:3)")
fi
panels+=("recorder|the recorder (160 × 100)")
panel_files=()
for panel in "${panels[@]}"; do
  IFS='|' read -r name caption <<<"$panel"
  convert -background '#202020' "$work/$name-whole.png" -fill '#e8e8e8' -font "$font" -pointsize 14 \
    label:"$caption" -gravity center -append "$work/$name-detail.png" -append "$work/$name-panel.png"
  panel_files+=("$work/$name-panel.png")
done
montage "${panel_files[@]}" -tile x1 -geometry +8+8 -background '#202020' "${png_out[@]}" "$docs/three-displays.png"

# --- The desktop icon: the portrait's head, at the sizes the icon theme installs.
for size in 48 96 192; do
  filter=point
  [[ $size -ge 96 ]] || filter=box
  convert "$shown" -crop 96x96+14+4 +repage -filter $filter -resize ${size}x$size "${png_out[@]}" \
    "$icons/kradulf6-$size.png"
done

echo "pictures: written to $docs$([[ "$icons" == "$docs" ]] || echo " and $icons")"

# --- The web page, held on the frame of the three backends' picture (scripts/web-screenshot.py).
if [[ -n "$site" ]]; then
  scripts/web-screenshot.py "$site" "$docs/web-page.png" >/dev/null
fi
