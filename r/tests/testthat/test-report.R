# orvalis_report against orvalis-cli run on the same site.

cli_report <- function(dat, args = character()) {
  out <- tempfile(fileext = ".out")
  on.exit(unlink(out))
  status <- system2(cli_path(), c("run", shQuote(dat), "-o", shQuote(out), args), stdout = TRUE, stderr = TRUE)
  if (!is.null(attr(status, "status"))) stop("orvalis-cli run failed: ", paste(status, collapse = "\n"))
  readBin(out, "raw", file.size(out))
}

test_that("the report of each example site is the command line's, byte for byte", {
  dir <- examples_dir()
  for (dat in Sys.glob(file.path(dir, "*.dat"))) {
    site <- read_dat(dat)
    got <- orvalis_report(site, source = dat)
    expect_identical(charToRaw(got), cli_report(dat), info = basename(dat))
  }
})

test_that("a site from a one-row site table and a cloudiness give the command line's report", {
  dat <- file.path(examples_dir(), "cairo.dat")
  row <- sites_frame(list(read_dat(dat)), cloud = 0.1)
  expect_identical(charToRaw(orvalis_report(row, source = dat)), cli_report(dat, c("--cloud", "0.1")))
})

test_that("a value no climate holds is refused with the command line's explanation", {
  dat <- file.path(examples_dir(), "vienna.dat")
  vienna <- read_dat(dat)
  bad <- vienna
  bad$mpr[[7]] <- -4
  err <- expect_error(orvalis_report(bad), class = "orvalis_error")
  expect_identical(conditionMessage(err), paste0(
    "month 7: the precipitation -4 is out of range: it must lie between 0 and 20000 mm ",
    "(-999.9 marks a missing value)"))
  lines <- readLines(dat)
  lines[[2]] <- sub("^ *48.2", "    95.0", lines[[2]])
  file <- tempfile(fileext = ".dat")
  writeLines(lines, file, sep = "\r\n")
  out <- suppressWarnings(system2(cli_path(), c("run", shQuote(file), "-o", shQuote(tempfile())),
                                  stdout = TRUE, stderr = TRUE))
  explanation <- regmatches(out, regexpr("it must lie between .*", out))
  expect_length(explanation, 1)
  bad <- vienna
  bad$lat <- 95
  err <- expect_error(orvalis_report(bad), class = "orvalis_error")
  expect_true(endsWith(conditionMessage(err), explanation))
  expect_error(orvalis_report(vienna[setdiff(names(vienna), "mt")]), "mean temperature \\(mt\\) is required")
})

test_that("an input data file reads as the command line reads it", {
  dir <- examples_dir()
  for (dat in Sys.glob(file.path(dir, "*.dat"))) {
    row <- orvalis_read_dat(dat, cloud = 0.3)
    expect_identical(row, sites_frame(list(read_dat(dat)), cloud = 0.3), info = basename(dat))
    expect_identical(charToRaw(orvalis_report(row, source = dat)), cli_report(dat, c("--cloud", "0.3")))
  }
  lines <- readLines(file.path(dir, "vienna.dat"))
  lines[[3]] <- sub("-0.4", "-0.x", lines[[3]], fixed = TRUE)
  bad <- tempfile(fileext = ".dat")
  writeLines(lines, bad, sep = "\r\n")
  out <- suppressWarnings(system2(cli_path(), c("run", shQuote(bad), "-o", shQuote(tempfile())),
                                  stdout = TRUE, stderr = TRUE))
  err <- expect_error(orvalis_read_dat(bad), class = "orvalis_error")
  expect_true(any(endsWith(out, conditionMessage(err))), info = paste(c(conditionMessage(err), out), collapse = "\n"))
})
