\name{orvalis_rast}
\alias{orvalis_rast}
\title{Classify a grid of climate normals}
\description{
Runs the models on every cell of \pkg{terra} rasters of monthly normals, as
\code{orvalis-cli grid} runs its cells, block by block, so that the memory
of a run does not grow with the grid.
}
\usage{
orvalis_rast(x, models = NULL, margins = FALSE, delta = NULL, cloud = 0.5,
             elev = NULL, filename = "", overwrite = FALSE, wopt = list(),
             block_cells = 65536)
}
\arguments{
\item{x}{a named list of SpatRasters on one grid: \code{tas} (12 layers,
mean temperature, degrees C; required), \code{txx} and \code{tnn} (absolute
extremes, degrees C), \code{pr} (mm per month), \code{rsds} (ly/day),
\code{hurs} (\%), each 12 layers, January first; \code{orog} (elevation, m)
and \code{clt} (cloudiness, a fraction), one layer each. The site table's
names (\code{mt}, \code{mxt}, \code{mnt}, \code{mpr}, \code{mr},
\code{mrh}, \code{elev}, \code{cloud}) are taken as well. Or one SpatRaster
whose layers are named as a site table's columns (\code{mt1..mt12},
\code{mpr1..mpr12}, ..., \code{elev}). A cell that is \code{NA} in any
input is no site. Values of a float32 file stand for the decimals they
were written from.}
\item{models, margins, delta}{as for \code{\link{orvalis_classify}}.}
\item{cloud}{the cloudiness where \code{x} has none.}
\item{elev}{the elevation of every cell (m) where \code{x} has none.}
\item{filename, overwrite, wopt}{where the result is written, as for
\code{terra::writeRaster}; the layers are float32 unless
\code{wopt$datatype} says otherwise. A large grid without a file name goes
to a temporary file.}
\item{block_cells}{about how many cells are read, run and written at a
time (whole rows).}
}
\value{
A SpatRaster with one layer per field (\code{\link{orvalis_fields}}). An
entry whose series \code{x} lacks gives a warning naming what it lacks, and
its layers hold no values; when \code{models} names it, the call stops with
an error of class \code{orvalis_error} instead. The statistics whose series
\code{x} lacks are one warning: they hold no values, or (the mean radiation)
the clear-sky estimate. Class
layers hold the class codes with their categories (the class texts), which
a file keeps, and their colours (Beck et al. 2018 for the Koeppen classes),
which only the returned raster holds.
}
\examples{
r <- terra::rast(nrows = 2, ncols = 2, xmin = 0, xmax = 20, ymin = 40, ymax = 60, nlyrs = 12)
terra::values(r) <- matrix(rep(c(-0.4, 1.2, 5.5, 10.4, 15.3, 18.4, 20.2, 19.7, 15.7, 10.1, 4.8, 1.1),
                               each = 4), 4)
pr <- r * 0 + 60
out <- orvalis_rast(list(tas = r, pr = pr), models = "koeppen-geiger", elev = 200)
terra::levels(out)[[which(names(out) == "koeppen_geiger")]][1:3, ]
}
