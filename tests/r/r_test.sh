#!/usr/bin/env bash
# The R package as a user installs it: R CMD INSTALL of r/ into a library of
# its own under the build folder (a copy of r/ there, so that the source
# tree stays clean; its objects are kept, so that a second run rebuilds
# only what changed), then its testthat tests against orvalis-cli.
#   r_test.sh SOURCE_DIR ORVALIS_CLI WORK_DIR
set -euo pipefail
source_dir=$1
cli=$2
work=$3
mkdir -p "$work/lib" "$work/orvalis"
tar -C "$source_dir/r" --exclude='*.o' --exclude='*.so' -cf - . | tar -C "$work/orvalis" -xpf -
ORVALIS_SRC="$source_dir/src" R CMD INSTALL --no-multiarch -l "$work/lib" "$work/orvalis"
cd "$source_dir/r/tests"
ORVALIS_CLI="$cli" ORVALIS_EXAMPLES="$source_dir/examples" R_LIBS="$work/lib" Rscript -e '
  library(testthat)
  results <- as.data.frame(test_dir("testthat", package = "orvalis", load_package = "installed",
                                    reporter = "summary", stop_on_failure = TRUE))
  if (any(results$skipped)) stop("tests were skipped: ", paste(results$test[results$skipped], collapse = "; "))
'
