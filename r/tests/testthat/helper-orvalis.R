# The command line and the example sites, which the test command points to
# (ORVALIS_CLI, ORVALIS_EXAMPLES); without them the comparisons are skipped.
cli_path <- function() {
  cli <- Sys.getenv("ORVALIS_CLI")
  if (!nzchar(cli)) skip("ORVALIS_CLI is not set: no orvalis-cli to compare with")
  cli
}

examples_dir <- function() {
  dir <- Sys.getenv("ORVALIS_EXAMPLES")
  if (!nzchar(dir)) skip("ORVALIS_EXAMPLES is not set: no example sites")
  dir
}

series_keys <- c("mt", "mxt", "mnt", "mpr", "mr", "mrh")

# An input data file as a site list (series not provided: NULL).
read_dat <- function(path) {
  lines <- readLines(path, warn = FALSE)
  numbers <- function(line) as.double(strsplit(trimws(line), "[[:space:]]+")[[1]])
  position <- numbers(lines[[2]])
  series <- lapply(3:8, function(i) numbers(lines[[i]]))
  flags <- numbers(lines[[9]])
  provided <- c(mt = 0, mxt = flags[[1]], mnt = flags[[1]], mpr = flags[[2]], mr = flags[[3]], mrh = flags[[4]])
  site <- list(name = lines[[1]], lat = position[[1]], lon = position[[2]], elev = position[[3]])
  for (k in seq_along(series_keys))
    if (provided[[k]] == 0) site[[series_keys[[k]]]] <- series[[k]]
  site
}

# Sites as the rows of a site table: name, lat, lon, elev, cloud, the
# twelve months of each series (NA where a site lacks the series).
sites_frame <- function(sites, cloud = rep(0.5, length(sites))) {
  df <- data.frame(name = vapply(sites, `[[`, character(1), "name"),
                   lat = vapply(sites, `[[`, double(1), "lat"),
                   lon = vapply(sites, `[[`, double(1), "lon"),
                   elev = vapply(sites, `[[`, double(1), "elev"),
                   cloud = cloud, stringsAsFactors = FALSE)
  for (key in series_keys)
    for (m in 1:12)
      df[[paste0(key, m)]] <- vapply(sites, function(s) if (is.null(s[[key]])) NA_real_ else s[[key]][[m]],
                                     double(1))
  df
}

# The example sites of the batch file, with its cloudiness for each.
example_sites <- function() {
  dir <- examples_dir()
  ini <- readLines(file.path(dir, "sites.ini"), warn = FALSE)
  ini <- ini[nzchar(trimws(ini))]
  files <- sub("^\\\\", "", ini[seq(1, length(ini), by = 4)])
  cloud <- as.double(ini[seq(4, length(ini), by = 4)])
  sites_frame(lapply(file.path(dir, files), read_dat), cloud)
}

write_table <- function(df, path) {
  utils::write.csv(df, path, row.names = FALSE, na = "", fileEncoding = "UTF-8")
  path
}

# orvalis-cli table on the rows of df with the options args: its results,
# every cell as text ("" where empty).
cli_table <- function(df, args = character()) {
  dir <- tempfile("orvalis-table")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  input <- write_table(df, file.path(dir, "sites.csv"))
  output <- file.path(dir, "results.csv")
  status <- system2(cli_path(), c("table", shQuote(input), "-o", shQuote(output), "--jobs", "1", shQuote(args)),
                    stdout = TRUE, stderr = TRUE)
  if (!is.null(attr(status, "status"))) stop("orvalis-cli table failed: ", paste(status, collapse = "\n"))
  utils::read.csv(output, colClasses = "character", check.names = FALSE, na.strings = character(),
                  encoding = "UTF-8")
}

# The one line on stderr with which orvalis-cli table refuses the rows of
# df, without "orvalis-cli: " and the file, row and line before the
# column: "column mt4: ...".
cli_table_error <- function(df, args = character()) {
  dir <- tempfile("orvalis-table")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  input <- write_table(df, file.path(dir, "sites.csv"))
  out <- suppressWarnings(system2(cli_path(), c("table", shQuote(input), "-o", shQuote(file.path(dir, "r.csv")),
                                                shQuote(args)), stdout = TRUE, stderr = TRUE))
  expect_false(is.null(attr(out, "status")), info = paste(out, collapse = "\n"))
  line <- out[[length(out)]]
  line <- sub("^orvalis-cli: (error: )?", "", line)
  sub(paste0("^", gsub("([.\\\\])", "\\\\\\1", input), "(, row [0-9]+ \\(line [0-9]+\\))?(, |: )"), "", line)
}

# R's results against the command line's, field by field: the same
# columns in the same order; a class as the same text (NA where the table
# is empty); a number as the same double (to float precision for grids,
# whose numbers are float32).
expect_same_results <- function(r, cli, tolerance = 0) {
  expect_identical(names(r), names(cli))
  for (column in names(cli)) {
    want <- cli[[column]]
    got <- r[[column]]
    if (is.factor(got) || is.character(got)) {
      expect_identical(as.character(got), ifelse(want == "", NA_character_, want), info = column)
    } else {
      want <- ifelse(want == "", NA_real_, suppressWarnings(as.double(want)))
      if (tolerance == 0) {
        expect_identical(as.double(got), want, info = column)
      } else {
        expect_equal(as.double(got), want, tolerance = tolerance, info = column)
      }
    }
  }
}
