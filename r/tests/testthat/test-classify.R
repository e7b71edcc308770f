# orvalis_classify against orvalis-cli table on the same rows.

# The example sites, a row that holds no site (a sea cell: its mean
# temperatures void) and a column that is carried through.
fixture <- function() {
  df <- example_sites()
  sea <- df[1, ]
  sea$name <- "Sea cell"
  sea[, grep("^m", names(sea))] <- NA
  sea$lat <- -40
  df <- rbind(df, sea)
  df$station <- paste0("S", seq_len(nrow(df)))
  df
}

# The same run, asked of both: the command line's options and R's arguments.
RUNS <- list(
  list(name = "default entries", cli = character(), r = list()),
  list(name = "every entry with margins", cli = c("--models", "all", "--margins"),
       r = list(models = "all", margins = TRUE)),
  list(name = "two entries as a vector", cli = c("--models", "koeppen-geiger-beck2018,holdridge"),
       r = list(models = c("koeppen-geiger-beck2018", "holdridge"))),
  list(name = "deltas of the year", cli = c("--delta", "tas=+2", "--delta", "pr=*0.9"),
       r = list(delta = list(tas = 2, pr = 0.9))),
  list(name = "monthly deltas and texts", cli = c("--delta", "hurs=-5,-4,-3,-2,-1,0,0,1,2,3,4,5",
                                                  "--delta", "rsds=*1.05"),
       r = list(delta = list(hurs = c(-5:0, 0:5), rsds = "*1.05"))),
  list(name = "cloudiness of rows without one", cli = c("--cloud", "0.8"), r = list(cloud = 0.8))
)

test_that("the results equal orvalis-cli table's, field by field", {
  df <- fixture()
  for (run in RUNS) {
    frame <- df
    if (run$name == "cloudiness of rows without one") frame$cloud[c(2, 4)] <- NA
    got <- do.call(orvalis_classify, c(list(frame), run$r))
    want <- cli_table(frame, run$cli)
    expect_same_results(got, want)
    expect_gt(sum(!is.na(got$mean_temperature)), 0)
  }
})

test_that("a row without a site keeps its position and carried cells and has no results", {
  got <- orvalis_classify(fixture())
  sea <- got[got$name == "Sea cell", ]
  expect_identical(sea$lat, -40)
  expect_identical(sea$station, paste0("S", nrow(got)))
  fields <- orvalis_fields()$name
  expect_true(all(vapply(sea[fields], is.na, logical(1))))
})

test_that("classes are factors with every class of the model, in Beck's colours for Koeppen-Geiger", {
  got <- orvalis_classify(fixture(), models = "all")
  fields <- orvalis_fields("all")
  for (k in which(fields$kind == "class")) {
    f <- got[[fields$name[[k]]]]
    expect_s3_class(f, "factor")
    expect_identical(levels(f), fields$classes[[k]])
    expect_false(anyDuplicated(levels(f)) > 0)
  }
  for (k in which(fields$kind == "number")) expect_type(got[[fields$name[[k]]]], "double")
  kg <- fields[fields$name == "koeppen_geiger", ]
  expect_length(kg$classes[[1]], 30)
  colours <- setNames(kg$colours[[1]], kg$classes[[1]])
  # Beck et al. (2018): Af blue, BWh red, ET grey.
  expect_identical(unname(colours[c("Af", "BWh", "ET")]), c("#0000FF", "#FF0000", "#B2B2B2"))
})

test_that("rows are refused with the command line's words", {
  df <- example_sites()
  # What changes a good table into a bad one, and the row it is on.
  CASES <- list(
    list(what = "a temperature no climate holds", row = 2, change = function(d) { d$mt4[2] <- 150; d }),
    list(what = "a negative precipitation", row = 3, change = function(d) { d$mpr7[3] <- -5; d }),
    list(what = "a latitude beyond the pole", row = 1, change = function(d) { d$lat[1] <- 90.5; d }),
    list(what = "a cell that is no number", row = 2,
         change = function(d) { d$mrh3 <- as.character(d$mrh3); d$mrh3[2] <- "7O"; d }),
    list(what = "a series partly empty", row = 1, change = function(d) { d$mpr5[1] <- NA; d }),
    list(what = "an elevation missing", row = 4, change = function(d) { d$elev[4] <- NA; d }),
    list(what = "a maximum without its minimum", row = 1,
         change = function(d) { d[1, paste0("mnt", 1:12)] <- NA; d })
  )
  for (case in CASES) {
    bad <- case$change(df)
    want <- cli_table_error(bad)
    err <- expect_error(orvalis_classify(bad), class = "orvalis_error")
    expect_identical(conditionMessage(err), paste0("row ", case$row, ", ", want), info = case$what)
  }
})

test_that("a table missing a column or naming one twice is refused with the command line's words", {
  df <- example_sites()
  for (bad in list(df[setdiff(names(df), "elev")], df[setdiff(names(df), "mpr9")],
                   cbind(df, data.frame(LAT = 1)))) {
    want <- cli_table_error(bad)
    err <- expect_error(orvalis_classify(bad), class = "orvalis_error")
    expect_identical(conditionMessage(err), want)
  }
})

test_that("models and deltas are refused with the command line's words", {
  err <- expect_error(orvalis_classify(example_sites(), models = "koppen"), class = "orvalis_error")
  expect_match(conditionMessage(err), "^models: .*koppen")
  err <- expect_error(orvalis_classify(example_sites(), delta = list(pr = -0.5)), class = "orvalis_error")
  expect_match(conditionMessage(err), "pr=\\*-0.5")
  err <- expect_error(orvalis_classify(example_sites(), delta = list(tas = 90)), class = "orvalis_error")
  expect_match(conditionMessage(err), "^row 1: the delta tas=\\+90 takes the mean temperature of month [0-9]+ from")
})

test_that("a delta of a series that rows lack names the rows it left, as the command line does", {
  df <- example_sites()
  df[1:2, paste0("mr", 1:12)] <- NA
  lacking <- sum(rowSums(!is.na(df[paste0("mr", 1:12)])) == 0)
  expect_gte(lacking, 2)
  expect_warning(got <- orvalis_classify(df, delta = list(rsds = 0.8)),
                 paste0("delta rsds=\\*0.8 did not move ", lacking, " site row\\(s\\) that hold no solar radiation"))
  expect_identical(got$mean_radiation[1:2], orvalis_classify(df)$mean_radiation[1:2])
})
