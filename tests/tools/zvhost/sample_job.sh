#!/bin/sh
# The whole sample drawing plotted and checked from the outside: everything
# plot_job.sh checks, then every raster block of the job read back in strict
# mode and, unless EXPECT is "-", compared with the images of the drawing
# EXPECT ("nearest:DRAWING": in the nearest colours an image kind may give).
#
# usage: sample_job.sh JOB_RASTER BLOCKS EXPECT PLOT_JOB.SH ZVHOST ZVJOBCHECK HP2XX SCRATCH STATUS GOLDEN [PATTERN...] -- [PLOT ARGUMENT...]
#
# Exit status: plot_job.sh's (77 when hp2xx is missing, after the raster
# blocks were still read), or 1 when a raster block does not read.
raster=$1 blocks=$2 expect=$3 plotjob=$4
shift 4
scratch=$4
sh "$plotjob" "$@"
got=$?
[ "$got" = 0 ] || [ "$got" = 77 ] || exit "$got"
case $expect in
  -) "$raster" "$scratch/job.prn" "$blocks" "$scratch/block" || exit 1 ;;
  nearest:*) "$raster" "$scratch/job.prn" "$blocks" --expect-nearest "${expect#nearest:}" "$scratch/block" || exit 1 ;;
  *) "$raster" "$scratch/job.prn" "$blocks" --expect "$expect" "$scratch/block" || exit 1 ;;
esac
exit "$got"
