# Sourced by the tests that click the panel: its rows as Dear ImGui's default style lays them out
# (rows of 19 pixels plus 4 of spacing, from 8), named in the panel's order (app/panel.cpp; the
# Rendering rollout's rows are ifs/design.cpp's settingRows and the Fit button after "tex Y").

# The middle pixel of row $1.
row() { echo $((8 + 23 * $1 + 9)); }

PRESET=0 ANIMATE=1 CAMERA_Z=2 TUNE_SNR=3 SAVE_IMAGE=4 SAVE_SNR=5 RENDERING=6
TEX_X=15 FIT=17 LASTLEVEL=21 ITER=22 VERTICES=24 CONSERVE=25
RENDERING_ROWS=23 # the rows of the open Rendering rollout
MAP_ROWS=10       # a map's header and its nine controls
HEADER=0 VARIATION=1 WEIGHT=2 SCALE=3

# The row of map $1's control $2 (HEADER, VARIATION, ...), under an open Rendering rollout, or under a
# folded one when $3 is "folded".
mapRow() {
    local first=$((RENDERING + 1 + RENDERING_ROWS))
    [ "${3:-}" = folded ] && first=$((RENDERING + 1))
    echo $((first + MAP_ROWS * $1 + $2))
}

# Where to click in a row: a field's text, a spinner's "+", a checkbox.
FIELD_X=50 PLUS_X=147 BOX_X=17
