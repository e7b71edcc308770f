\name{orvalis_fields}
\alias{orvalis_fields}
\title{The fields of the results}
\description{
The fields that a run of the given model entries gives, in the order of the
results table: name, long name, units, kind (\code{"class"} or
\code{"number"}) and, for classes, every class text and its map colour.
}
\usage{
orvalis_fields(models = NULL, margins = FALSE)
}
\arguments{
\item{models, margins}{as for \code{\link{orvalis_classify}}.}
}
\value{A data frame, one row per field; \code{classes} and \code{colours}
are list columns.}
\examples{
f <- orvalis_fields("koeppen-geiger")
f[, c("name", "long_name", "units", "kind")]
f$classes[[which(f$name == "koeppen_geiger")]]
}
