# orvalis_rast on a global 10-minute WorldClim stack (bench/make-global-stack.py
# makes one), written to a GeoTIFF: the grid is read and written block by
# block, so that the memory of the run does not grow with the grid.
#   Rscript bench/r-rast-memory.R FOLDER [OUTPUT.tif] [CELLS_PER_BLOCK]
# With FOLDER "-" it only loads the packages: the memory R and terra take
# before any work.
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages({
  library(terra)
  library(orvalis)
})
if (args[[1]] == "-") quit(save = "no")
folder <- args[[1]]
output <- if (length(args) >= 2) args[[2]] else tempfile(fileext = ".tif")
block_cells <- if (length(args) >= 3) as.double(args[[3]]) else 65536
months <- sprintf("%02d", 1:12)
layers <- function(var) rast(file.path(folder, sprintf("wc2.1_10m_%s_%s.tif", var, months)))
x <- list(tas = layers("tavg"), pr = layers("prec"), orog = rast(file.path(folder, "wc2.1_10m_elev.tif")))
started <- proc.time()[["elapsed"]]
out <- orvalis_rast(x, filename = output, overwrite = TRUE, block_cells = block_cells)
seconds <- proc.time()[["elapsed"]] - started
kg <- freq(out[["koeppen_geiger"]])
cat(sprintf("%d x %d cells, %d layers, %.1f s, %d Koeppen-Geiger classes\n", nrow(out), ncol(out), nlyr(out),
            seconds, nrow(kg)))
