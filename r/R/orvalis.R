# Climate classifications and vegetation models on data frames and terra
# rasters. The computing is done in C++ (src/), by the same site path as the
# command line's; these functions check and shape what goes in and out.

# The monthly series as a site table names them, and the keys the grid
# command and --delta use for them, in the order of a site.
.series_columns <- c("mt", "mxt", "mnt", "mpr", "mr", "mrh")
.input_keys <- c("tas", "txx", "tnn", "pr", "rsds", "hurs", "orog", "clt")
.site_aliases <- c(mt = "tas", mxt = "txx", mnt = "tnn", mpr = "pr", mr = "rsds", mrh = "hurs",
                   elev = "orog", cloud = "clt")

# How a delta changes its series: a shift or a factor.
.delta_kinds <- c(tas = "shift", pr = "factor", rsds = "factor", hurs = "shift")

# Errors of the core reach the caller as conditions of class orvalis_error
# with the command line's words, raised from the function the caller called.
.orvalis_call <- function(expr, call) {
  tryCatch(expr, error = function(e) {
    stop(structure(class = c("orvalis_error", "error", "condition"),
                   list(message = conditionMessage(e), call = call)))
  })
}

.model_list <- function(models) {
  if (is.null(models)) return(NULL)
  models <- as.character(models)
  trimws(unlist(strsplit(models, ",", fixed = TRUE)))
}

# The deltas as orvalis-cli's --delta texts: list(tas = 2, pr = 0.9) gives
# "tas=+2" and "pr=*0.9"; a text is taken as the command line's own.
.delta_texts <- function(delta) {
  if (is.null(delta) || length(delta) == 0) return(character())
  keys <- names(delta)
  if (is.null(keys) || any(keys == ""))
    stop("delta must be a named list of tas, pr, rsds, hurs to a number, 12 numbers or a text: ",
         "list(tas = 2, pr = 0.9)", call. = FALSE)
  texts <- character(length(delta))
  for (i in seq_along(delta)) {
    key <- keys[[i]]
    value <- delta[[i]]
    if (is.character(value)) {
      texts[[i]] <- paste0(key, "=", paste(value, collapse = ","))
      next
    }
    value <- as.double(unlist(value))
    numbers <- vapply(value, .orvalis_number_text, character(1))
    if (identical(unname(.delta_kinds[key]), "factor")) {
      texts[[i]] <- paste0(key, "=*", paste(numbers, collapse = ","))
    } else {
      texts[[i]] <- paste0(key, "=", paste(ifelse(value >= 0, paste0("+", numbers), numbers), collapse = ","))
    }
  }
  texts
}

# The output fields of a run, one row each.
orvalis_fields <- function(models = NULL, margins = FALSE) {
  call <- sys.call()
  fields <- .orvalis_call(.orvalis_fields(.model_list(models), isTRUE(margins)), call)
  data.frame(
    name = vapply(fields, `[[`, character(1), "name"),
    long_name = vapply(fields, `[[`, character(1), "long_name"),
    units = vapply(fields, `[[`, character(1), "units"),
    kind = vapply(fields, `[[`, character(1), "kind"),
    classes = I(lapply(fields, `[[`, "classes")),
    colours = I(lapply(fields, `[[`, "colours")),
    stringsAsFactors = FALSE
  )
}

orvalis_classify <- function(df, models = NULL, margins = FALSE, delta = NULL, cloud = 0.5) {
  call <- sys.call()
  if (!is.data.frame(df)) stop("df must be a data.frame of sites (columns as in a site table)", call. = FALSE)
  models <- .model_list(models)
  margins <- isTRUE(margins)
  cols <- lapply(df, function(x) if (is.factor(x)) as.character(x) else x)
  names(cols) <- names(df)
  res <- .orvalis_call(.orvalis_classify(cols, models, margins, .delta_texts(delta), as.double(cloud)), call)
  fields <- .orvalis_call(.orvalis_fields(models, margins), call)
  out <- df[res$carried + 1L]
  out$lat <- res$lat
  out$lon <- res$lon
  out$elev <- res$elev
  for (k in seq_along(fields)) {
    f <- fields[[k]]
    v <- res$fields[[k]]
    if (f$kind == "class") v <- structure(v, levels = f$classes, class = "factor")
    out[[f$name]] <- v
  }
  rownames(out) <- NULL
  out
}

# The value of a site's key: a list element or a one-row data frame's column.
.site_value <- function(site, key) {
  v <- site[[key]]
  if (is.null(v)) return(NULL)
  v <- unlist(v, use.names = FALSE)
  if (is.factor(v)) v <- as.character(v)
  v
}

orvalis_report <- function(site, source = "R", models = NULL) {
  call <- sys.call()
  if (is.data.frame(site)) {
    if (nrow(site) != 1) stop("site must be one site: a one-row data.frame or a list", call. = FALSE)
  } else if (!is.list(site)) {
    stop("site must be one site: a one-row data.frame or a list", call. = FALSE)
  }
  names(site) <- tolower(trimws(names(site)))
  series <- lapply(.series_columns, function(key) {
    v <- .site_value(site, key)
    if (is.null(v)) {
      columns <- paste0(key, 1:12)
      if (!all(columns %in% names(site))) return(NULL)
      v <- vapply(columns, function(c) as.double(.site_value(site, c)), double(1))
    }
    v <- as.double(v)
    if (all(is.na(v))) NULL else v
  })
  number <- function(key, default = NULL) {
    v <- .site_value(site, key)
    if (is.null(v) && !is.null(default)) return(default)
    if (is.null(v) || length(v) != 1) stop("site needs one value of ", key, call. = FALSE)
    as.double(v)
  }
  name <- .site_value(site, "name")
  name <- if (is.null(name)) "" else as.character(name)[[1]]
  cloud <- .site_value(site, "cloud")
  cloud <- if (is.null(cloud) || is.na(cloud[[1]])) 0.5 else as.double(cloud[[1]])
  text <- .orvalis_call(.orvalis_report(enc2utf8(name), number("lat"), number("lon"), number("elev"), cloud,
                                        series, as.character(source),
                                        .model_list(models)), call)
  text <- rawToChar(text)
  if (validUTF8(text)) Encoding(text) <- "UTF-8"
  text
}

# The inputs of orvalis_rast by key (tas..clt): from a named list of
# SpatRasters, or from one SpatRaster whose layers are named as a site
# table's columns (mt1..mt12, ..., elev, cloud).
.rast_inputs <- function(x) {
  if (inherits(x, "SpatRaster")) {
    layers <- tolower(names(x))
    inputs <- list()
    for (column in names(.site_aliases)) {
      key <- .site_aliases[[column]]
      if (column %in% c("elev", "cloud")) {
        if (column %in% layers) inputs[[key]] <- x[[which(layers == column)]]
      } else {
        wanted <- paste0(column, 1:12)
        found <- match(wanted, layers)
        if (all(is.na(found))) next
        if (anyNA(found))
          stop("the layers of x hold ", column, " but no layer \"", wanted[is.na(found)][[1]], "\"", call. = FALSE)
        inputs[[key]] <- x[[found]]
      }
    }
    return(inputs)
  }
  if (!is.list(x) || is.null(names(x)) || !all(vapply(x, inherits, logical(1), "SpatRaster")))
    stop("x must be a named list of SpatRasters (tas, txx, tnn, pr, rsds, hurs, orog, clt) ",
         "or one SpatRaster with layers named as a site table's columns (mt1..mt12, ..., elev)", call. = FALSE)
  keys <- tolower(names(x))
  keys <- ifelse(keys %in% names(.site_aliases), .site_aliases[keys], keys)
  unknown <- setdiff(keys, .input_keys)
  if (length(unknown))
    stop("unknown inputs ", paste(unknown, collapse = ", "), ": use ", paste(.input_keys, collapse = ", "),
         call. = FALSE)
  if (anyDuplicated(keys)) stop("x names ", keys[anyDuplicated(keys)], " twice", call. = FALSE)
  names(x) <- keys
  x
}

orvalis_rast <- function(x, models = NULL, margins = FALSE, delta = NULL, cloud = 0.5, elev = NULL,
                         filename = "", overwrite = FALSE, wopt = list(), block_cells = 65536) {
  call <- sys.call()
  inputs <- .rast_inputs(x)
  if (is.null(inputs$tas)) stop("the mean temperature (tas, or layers mt1..mt12) is required", call. = FALSE)
  if (is.null(inputs$orog) && is.null(elev))
    stop("the elevation (orog, or a layer elev) is required, or give elev = a number", call. = FALSE)
  template <- inputs$tas
  for (key in names(inputs)) {
    r <- inputs[[key]]
    want <- if (key %in% c("orog", "clt")) 1 else 12
    if (terra::nlyr(r) != want)
      stop(key, " has ", terra::nlyr(r), " layers; it needs ", want, call. = FALSE)
    if (!isTRUE(terra::compareGeom(template, r, stopOnError = FALSE)))
      stop(key, " is not on the grid of tas", call. = FALSE)
  }
  models <- .model_list(models)
  margins <- isTRUE(margins)
  deltas <- .delta_texts(delta)
  fields <- .orvalis_call(.orvalis_fields(models, margins), call)
  # No layer is left empty without a word: an entry named in models that
  # lacks a series stops the call; otherwise each such entry is a warning.
  for (lack in .orvalis_call(.orvalis_entries_not_run(names(inputs), models), call))
    warning(lack, call. = FALSE)
  # Nor a statistic without its series: empty, or the clear-sky estimate of
  # the radiation.
  comments <- .orvalis_statistics_comments(names(inputs))
  if (length(comments)) warning(paste0(names(comments), ": ", comments, collapse = "; "), call. = FALSE)
  nc <- terra::ncol(template)
  nr <- terra::nrow(template)

  out <- terra::rast(template, nlyrs = length(fields))
  names(out) <- vapply(fields, `[[`, character(1), "name")
  # The classes of each class layer, which the file keeps as well. The
  # categories' column carries the layer's name, which terra shows.
  for (k in which(vapply(fields, `[[`, character(1), "kind") == "class")) {
    f <- fields[[k]]
    cats <- data.frame(value = seq_along(f$classes), class = f$classes)
    names(cats)[[2]] <- f$name
    terra::set.cats(out, layer = k, value = cats)
  }
  if (is.null(wopt$datatype)) wopt$datatype <- "FLT4S"
  wopt$names <- names(out)

  # Values from a float32 file stand for the decimals they were written
  # from, as the grid command reads them.
  float32 <- vapply(.input_keys, function(key) {
    r <- inputs[[key]]
    !is.null(r) && any(terra::datatype(r) == "FLT4S")
  }, logical(1))
  lonlat <- terra::is.lonlat(template, perhaps = TRUE, warn = FALSE)

  for (r in inputs) terra::readStart(r)
  on.exit(for (r in inputs) terra::readStop(r), add = TRUE)
  # A large grid goes to a file of its own, whatever room terra finds, so
  # that the memory of a run is its blocks'.
  if (!nzchar(filename) && as.double(terra::ncell(template)) * length(fields) > 2.5e7)
    filename <- tempfile("orvalis", fileext = ".tif")
  terra::writeStart(out, filename = filename, overwrite = overwrite, wopt = wopt)
  rows_per_block <- max(1L, as.integer(block_cells %/% nc))
  x_centres <- terra::xFromCol(template, seq_len(nc))
  row0 <- 1L
  while (row0 <= nr) {
    rows <- min(rows_per_block, nr - row0 + 1L)
    read <- function(key) {
      r <- inputs[[key]]
      if (is.null(r)) return(NULL)
      terra::readValues(r, row = row0, nrows = rows, col = 1, ncols = nc, mat = TRUE)
    }
    xs <- rep(x_centres, times = rows)
    ys <- rep(terra::yFromRow(template, row0:(row0 + rows - 1L)), each = nc)
    if (!lonlat) {
      ll <- terra::project(cbind(xs, ys), from = terra::crs(template), to = "+proj=longlat +datum=WGS84")
      xs <- ll[, 1]
      ys <- ll[, 2]
    }
    elev_values <- if (is.null(inputs$orog)) rep(as.double(elev), length(xs)) else as.double(read("orog"))
    cloud_values <- if (is.null(inputs$clt)) as.double(cloud) else as.double(read("clt"))
    series <- lapply(.input_keys[1:6], read)
    v <- .orvalis_call(.orvalis_cells(series, ys, xs, elev_values, cloud_values, unname(float32),
                                      .input_keys, models, margins, deltas), call)
    terra::writeValues(out, v, row0, rows)
    row0 <- row0 + rows
  }
  out <- terra::writeStop(out)

  # The colours of the classes: a GeoTIFF keeps a colour table only for
  # bands of integers, so they are the returned raster's alone.
  for (k in which(vapply(fields, `[[`, character(1), "kind") == "class")) {
    f <- fields[[k]]
    terra::coltab(out, layer = k) <- data.frame(value = seq_along(f$classes), col = f$colours)
  }
  out
}

orvalis_read_dat <- function(path, cloud = 0.5) {
  call <- sys.call()
  site <- .orvalis_call(.orvalis_read_dat(path.expand(path)), call)
  row <- data.frame(name = site$name, lat = site$lat, lon = site$lon, elev = site$elev, cloud = as.double(cloud),
                    stringsAsFactors = FALSE)
  for (k in seq_along(.series_columns)) {
    values <- site$series[[k]]
    if (is.null(values)) values <- rep(NA_real_, 12)
    for (m in 1:12) row[[paste0(.series_columns[[k]], m)]] <- values[[m]]
  }
  row
}
