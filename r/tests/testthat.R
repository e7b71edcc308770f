library(testthat)
library(orvalis)

test_check("orvalis")
