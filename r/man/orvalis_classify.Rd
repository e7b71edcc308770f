\name{orvalis_classify}
\alias{orvalis_classify}
\title{Classify the sites of a data frame}
\description{
Runs the climate classifications and vegetation models on every row of a
data frame laid out as an Orvalis site table, as \code{orvalis-cli table}
runs the rows of a CSV file, and returns the results table.
}
\usage{
orvalis_classify(df, models = NULL, margins = FALSE, delta = NULL, cloud = 0.5)
}
\arguments{
\item{df}{a data frame with the columns \code{name}, \code{lat},
\code{lon}, \code{elev}, an optional \code{cloud} (a fraction of the sky)
and the monthly series \code{mt1..mt12} (mean temperature, degrees C,
required), \code{mxt1..mxt12} and \code{mnt1..mnt12} (absolute maximum and
minimum temperature, both or neither), \code{mpr1..mpr12} (precipitation,
mm), \code{mr1..mr12} (radiation, ly/day) and \code{mrh1..mrh12} (relative
humidity, \%). Names are matched without regard to case. A series whose
twelve cells are all \code{NA} is not provided; a row whose mean
temperatures are all \code{NA} holds no site and gets no results. Every
other column is carried through.}
\item{models}{the model entries to run, a character vector or a
comma-separated string as \code{--models} takes them (\code{"koeppen"},
\code{"koeppen-geiger"}, \code{"holdridge"}, ..., \code{"all"});
\code{NULL} runs every entry but \code{koeppen-geiger-beck2018}.}
\item{margins}{also the margin of each class: the change of temperature
(degrees C) and precipitation (\%) that gives the site another class, as
\code{--margins}.}
\item{delta}{a what-if change of the climate, as \code{--delta}: a named
list of \code{tas}, \code{pr}, \code{rsds}, \code{hurs} to one number or
twelve (a shift for \code{tas} and \code{hurs}, a factor for \code{pr} and
\code{rsds}), or to the command line's text (\code{"*0.9"}).}
\item{cloud}{the cloudiness of the rows without a \code{cloud} value.}
}
\value{
A data frame: the carried columns, \code{lat}, \code{lon}, \code{elev} and
one column per field of the results (\code{\link{orvalis_fields}}): classes
as factors whose levels are every class of the model, numbers as doubles,
\code{NA} where a model did not run.
}
\section{Errors}{
A cell that is not a number, a value that no climate holds or a series
given in part raises an error of class \code{orvalis_error} that names the
row and column, in the words of the command line.
}
\examples{
vienna <- data.frame(name = "Vienna", lat = 48.2, lon = 16.4, elev = 203)
mt <- c(-0.4, 1.2, 5.5, 10.4, 15.3, 18.4, 20.2, 19.7, 15.7, 10.1, 4.8, 1.1)
mpr <- c(37.2, 39.4, 46.1, 51.7, 61.8, 70.2, 68.3, 57.9, 53.0, 40.2, 50.3, 43.5)
for (m in 1:12) {
  vienna[[paste0("mt", m)]] <- mt[[m]]
  vienna[[paste0("mpr", m)]] <- mpr[[m]]
}
res <- orvalis_classify(vienna, models = c("koeppen", "koeppen-geiger"))
res$koeppen_geiger
orvalis_classify(vienna, models = "koeppen-geiger", delta = list(tas = 2))$koeppen_geiger
}
