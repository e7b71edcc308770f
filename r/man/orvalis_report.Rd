\name{orvalis_report}
\alias{orvalis_report}
\title{The report of one site}
\description{
The report of one site, byte for byte as \code{orvalis-cli run} writes it
for the site's input data file (CR LF line ends).
}
\usage{
orvalis_report(site, source = "R", models = NULL)
}
\arguments{
\item{site}{a list with \code{name}, \code{lat}, \code{lon}, \code{elev},
an optional \code{cloud} (0.5 when absent) and the monthly series
\code{mt} (required), \code{mxt}, \code{mnt}, \code{mpr}, \code{mr},
\code{mrh}, twelve numbers each or absent when not provided; or a one-row
data frame laid out as a site table (\code{mt1..mt12}, ...). The missing
marker -999.9 is a valid month, as in an input data file.}
\item{source}{what the line \dQuote{Listing of input data from:} names.}
\item{models}{the entries of the report, as \code{run --models} takes
them; \code{NULL}: those of \code{run}.}
}
\value{A character string.}
\examples{
vienna <- list(name = "Vienna", lat = 48.2, lon = 16.4, elev = 203,
               mt = c(-0.4, 1.2, 5.5, 10.4, 15.3, 18.4, 20.2, 19.7, 15.7, 10.1, 4.8, 1.1),
               mpr = c(37.2, 39.4, 46.1, 51.7, 61.8, 70.2, 68.3, 57.9, 53.0, 40.2, 50.3, 43.5))
cat(substr(orvalis_report(vienna), 1, 400))
}
