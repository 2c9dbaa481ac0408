# Sourced by the benchmark scripts: the photograph-like 24-megapixel test
# pictures they share (fractal plasma, slightly blurred), made once.
#   bench_photos DATA   sets bench_colour (4:2:0 JPEG) and bench_grey (greyscale JPEG)
bench_photos() {
  local data="$1"
  bench_colour="$data/photo-6000x4000-420.jpg"
  bench_grey="$data/photo-6000x4000-grey.jpg"
  [ -f "$bench_colour" ] && [ -f "$bench_grey" ] && return 0
  echo "making the 24-megapixel test pictures (about 20 s)"
  mkdir -p "$data"
  convert -seed 11 -size 6000x4000 plasma:fractal -blur 0x1 -depth 8 "$data/photo.ppm"
  cjpeg -quality 90 -sample 2x2 -outfile "$bench_colour" "$data/photo.ppm"
  cjpeg -quality 90 -grayscale -outfile "$bench_grey" "$data/photo.ppm"
  rm -f "$data/photo.ppm"
}
