# orvalis_rast against orvalis-cli table on the cells written as rows.

# A small grid of normals in the models' units, 3 rows by 4 columns from
# the tropics to the subarctic, with two sea cells (NA), values to the
# tenth as a table holds them.
grid_fixture <- function() {
  set.seed(11)
  rows <- 3
  cols <- 4
  template <- terra::rast(nrows = rows, ncols = cols, xmin = -20, xmax = 60, ymin = -10, ymax = 65)
  lat <- terra::yFromRow(template, rep(seq_len(rows), each = cols))
  month <- 0:11
  season <- function(l) -cos((month + 0.5) * pi / 6) * sign(l)
  cells <- rows * cols
  mt <- t(vapply(lat, function(l) 27 - 0.006 * l^2 + 12 * season(l) * abs(l) / 60, double(12))) +
    matrix(rnorm(cells * 12), cells)
  layers <- function(values, prefix) {
    values <- round(values, 1)
    values[c(3, 10), ] <- NA
    r <- terra::rast(template, nlyrs = ncol(values))
    terra::values(r) <- values
    names(r) <- if (ncol(values) == 1) prefix else paste0(prefix, seq_len(ncol(values)))
    r
  }
  list(
    tas = layers(mt, "mt"),
    txx = layers(mt + 12 + matrix(runif(cells * 12, 0, 4), cells), "mxt"),
    tnn = layers(mt - 12 - matrix(runif(cells * 12, 0, 4), cells), "mnt"),
    pr = layers(matrix(abs(rnorm(cells * 12, 60, 50)), cells), "mpr"),
    rsds = layers(150 + 100 * cos(lat * pi / 180) + matrix(rnorm(cells * 12, 0, 10), cells), "mr"),
    hurs = layers(matrix(pmin(100, pmax(5, rnorm(cells * 12, 70, 12))), cells), "mrh"),
    orog = layers(matrix(abs(rnorm(cells, 400, 500)), cells), "elev")
  )
}

# The cells of the grid as the rows of a site table.
grid_table <- function(inputs) {
  xy <- terra::xyFromCell(inputs$tas, seq_len(terra::ncell(inputs$tas)))
  df <- data.frame(name = paste0("cell", seq_len(nrow(xy))), lat = xy[, 2], lon = xy[, 1],
                   elev = terra::values(inputs$orog)[, 1], stringsAsFactors = FALSE)
  for (r in inputs[names(inputs) != "orog"]) df <- cbind(df, as.data.frame(terra::values(r)))
  df$elev[is.na(df$mt1)] <- 0
  df
}

# A raster's layers as the results table's fields: class layers as their
# class texts.
as_results <- function(out, table) {
  values <- as.data.frame(terra::values(out))
  for (k in seq_len(terra::nlyr(out))) {
    cats <- terra::cats(out)[[k]]
    if (!is.null(cats)) values[[k]] <- cats[[2]][match(values[[k]], cats[[1]])]
  }
  cbind(data.frame(name = table$name, lat = table$lat, lon = table$lon, elev = table$elev), values)
}

test_that("the grid's fields equal orvalis-cli table's on its cells", {
  inputs <- grid_fixture()
  table <- grid_table(inputs)
  for (run in list(list(cli = character(), r = list()),
                   list(cli = c("--models", "all", "--margins", "--delta", "tas=+1.5"),
                        r = list(models = "all", margins = TRUE, delta = list(tas = 1.5))))) {
    out <- do.call(orvalis_rast, c(list(inputs), run$r))
    want <- cli_table(table, run$cli)
    got <- as_results(out, table)
    sea <- is.na(table$mt1)
    got$elev[sea] <- NA
    want$elev[sea] <- ""
    want$lat[sea] <- as.character(table$lat[sea])
    want$lon[sea] <- as.character(table$lon[sea])
    # The grid's numbers are float32, as the grid command writes them.
    expect_same_results(got, want, tolerance = 1e-6)
    expect_true(all(is.na(got$koeppen_modified[sea])))
    expect_true(all(!is.na(got$koeppen_modified[!sea])))
  }
})

test_that("blocks of any size, one stack or a list, give the same grid", {
  inputs <- grid_fixture()
  whole <- terra::values(orvalis_rast(inputs))
  expect_identical(terra::values(orvalis_rast(inputs, block_cells = 1)), whole)
  expect_identical(terra::values(orvalis_rast(inputs, block_cells = 5)), whole)
  stack <- terra::rast(unname(inputs))
  expect_identical(terra::values(orvalis_rast(stack)), whole)
  renamed <- setNames(inputs, c("mt", "mxt", "mnt", "mpr", "mr", "mrh", "elev"))
  expect_identical(terra::values(orvalis_rast(renamed)), whole)
})

test_that("class layers carry their classes and colours, also in a file", {
  inputs <- grid_fixture()
  file <- tempfile(fileext = ".tif")
  out <- orvalis_rast(inputs, models = "koeppen-geiger", filename = file)
  fields <- orvalis_fields("koeppen-geiger")
  expect_identical(names(out), fields$name)
  k <- which(names(out) == "koeppen_geiger")
  for (r in list(out, terra::rast(file))) {
    cats <- terra::cats(r)[[k]]
    expect_identical(as.character(cats[[2]]), fields$classes[[k]])
  }
  # Beck et al. (2018): Af blue, BWh red, on the raster returned (a GeoTIFF
  # of floats keeps no colour table).
  colours <- terra::coltab(out)[[k]]
  codes <- match(c("Af", "BWh"), fields$classes[[k]])
  rgb <- colours[match(codes, colours[[1]]), 2:4]
  expect_identical(unname(as.matrix(rgb)), matrix(c(0L, 255L, 0L, 0L, 255L, 0L), 2))
})

test_that("a cell no climate holds is named with its place and the command line's explanation", {
  inputs <- grid_fixture()
  v <- terra::values(inputs$tas)
  v[5, 7] <- 150
  terra::values(inputs$tas) <- v
  xy <- terra::xyFromCell(inputs$tas, 5)
  err <- expect_error(orvalis_rast(inputs), class = "orvalis_error")
  expect_identical(conditionMessage(err), paste0(
    "tas at lat ", xy[2], ", lon ", xy[1], ", month 7: the mean temperature 150 degrees C lies outside -100 to ",
    "100 degrees C (mark cells without data with NA)"))
  expect_error(orvalis_rast(inputs[c("pr", "orog")]), "mean temperature")
  expect_error(suppressWarnings(orvalis_rast(inputs[c("tas", "pr", "orog")], delta = list(rsds = 0.8))),
               "delta rsds=\\*0.8: the rasters hold no solar radiation \\(rsds\\) to move")
  expect_error(orvalis_rast(c(inputs, list(tass = inputs$tas))), "unknown inputs tass")
})

test_that("an entry that lacks a series is told, and stops the call when it is named", {
  inputs <- grid_fixture()[c("tas", "pr", "orog")]
  warned <- testthat::capture_warnings(out <- orvalis_rast(inputs))
  expect_identical(sub(":.*", "", warned), c("Budyko", "Holdridge", "Woodward", "absolute_maximum_temperature"))
  expect_identical(warned[[1]], paste0("Budyko: no relative humidity (hurs; x gives no hurs: give it as a list ",
                                       "entry or as the layers mrh1..mrh12): its maps hold no values"))
  expect_true(all(is.na(terra::values(out$budyko_thermal_zone))))
  expect_true(any(!is.na(terra::values(out$koeppen_geiger))))
  err <- expect_error(orvalis_rast(inputs, models = "koeppen-geiger,holdridge"), class = "orvalis_error")
  expect_identical(conditionMessage(err), paste0(
    "cannot run the models asked for: Holdridge: no absolute maximum temperature, absolute minimum temperature ",
    "(txx, tnn; x gives no txx, tnn: give it as a list entry or as the layers mxt1..mxt12, mnt1..mnt12)"))
  # The statistics say what they are without their series.
  warned <- testthat::capture_warnings(out <- orvalis_rast(inputs, models = "koeppen-geiger"))
  expect_identical(warned, paste0(
    "absolute_maximum_temperature: no values: the grid holds no absolute maximum temperature (txx); ",
    "absolute_minimum_temperature: no values: the grid holds no absolute minimum temperature (tnn); ",
    "mean_radiation: estimated for clear skies from the latitude and the elevation, as for a site without ",
    "radiation: the grid holds no solar radiation (rsds); ",
    "mean_relative_humidity: no values: the grid holds no relative humidity (hurs)"))
  expect_true(all(is.na(terra::values(out$absolute_maximum_temperature))))
  expect_true(any(!is.na(terra::values(out$mean_radiation))))
  expect_no_warning(orvalis_rast(grid_fixture(), models = "koeppen-geiger"))
})
