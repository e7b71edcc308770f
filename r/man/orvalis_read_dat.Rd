\name{orvalis_read_dat}
\alias{orvalis_read_dat}
\title{Read an input data file}
\description{
Reads an Orvalis input data file (\code{.dat}) as the program reads it, into
a one-row data frame laid out as a site table, which
\code{\link{orvalis_classify}} and \code{\link{orvalis_report}} take.
}
\usage{
orvalis_read_dat(path, cloud = 0.5)
}
\arguments{
\item{path}{the file.}
\item{cloud}{the site's cloudiness, which the file does not hold.}
}
\value{
A data frame with \code{name}, \code{lat}, \code{lon}, \code{elev},
\code{cloud} and \code{mt1..mt12} to \code{mrh1..mrh12}, \code{NA} for a
series the file marks as not provided. A file the program refuses raises an
error of class \code{orvalis_error} with its words.
}
\examples{
f <- tempfile(fileext = ".dat")
writeLines(c("Vienna", "48.2 16.4 203",
             "-0.4 1.2 5.5 10.4 15.3 18.4 20.2 19.7 15.7 10.1 4.8 1.1",
             rep(paste(rep("0", 12), collapse = " "), 5), "1 1 1 1"), f, sep = "\r\n")
orvalis_read_dat(f)[, 1:8]
}
