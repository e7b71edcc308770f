"""Orvalis: climate classifications and vegetation models over arrays of sites.

``compute`` runs the models over any number of sites at once, in C++ on
every core with the interpreter lock released; ``report`` gives one site's
report, byte for byte as the program writes it; ``orvalis.xarray.classify``
maps a gridded climatology (xarray, and through it Dask) as the grid command
does.
"""

import warnings

import numpy as np

from . import _orvalis

__version__ = _orvalis.version

#: Every output field of every model entry, in the order of the results
#: table: name, long_name, units, kind ("class" or "number") and, for
#: classes, the class texts ("classes", code k is classes[k - 1]), CF
#: "flag_meanings" and map "colours".
FIELDS = _orvalis.fields(["all"], True)

#: The model entries, as models= names them (the command line's --models).
MODELS = ("budyko", "holdridge", "koeppen", "lieth-whittaker", "thornthwaite", "woodward", "koeppen-geiger",
          "koeppen-geiger-beck2018")


def fields(models=None, margins=False):
    """The output fields of a run of the given model entries (None: every
    entry but koeppen-geiger-beck2018), with the margin fields when margins,
    as FIELDS describes them."""
    return _orvalis.fields(_model_list(models), bool(margins))


def _model_list(models):
    if models is None:
        return None
    if isinstance(models, str):
        models = [m.strip() for m in models.split(",")]
    return [str(m) for m in models]

#: The colours (0xRRGGBB) of a change map's classes that stay and of cells
#: that lose their class, and the agreement levels of an ensemble with
#: their colours, as orvalis-cli change and ensemble draw them.
UNCHANGED_GREY = _orvalis.UNCHANGED_GREY
LOST_GREY = _orvalis.LOST_GREY
AGREEMENT_LEVELS = tuple(_orvalis.AGREEMENT_LEVELS)

#: The class texts of each class field: code k is CLASSES[name][k - 1].
CLASSES = {f["name"]: f["classes"] for f in FIELDS if f["kind"] == "class"}

#: The monthly series as sites name them, and the keys of their units.
SERIES = ("mt", "mxt", "mnt", "mpr", "mr", "mrh")
_UNIT_KEYS = ("tas", "txx", "tnn", "pr", "rsds", "hurs", "orog", "clt")
_SITE_KEYS = dict(zip(SERIES, _UNIT_KEYS))


def _flat(a):
    a = np.asarray(a)
    if a.dtype != np.float32:
        a = a.astype(np.float64, copy=False)
    return np.ascontiguousarray(a).reshape(-1)


def _units_list(units):
    units = dict(units or {})
    for site_key, key in _SITE_KEYS.items():
        if site_key in units:
            units[key] = units.pop(site_key)
    if "elev" in units:
        units["orog"] = units.pop("elev")
    if "cloud" in units:
        units["clt"] = units.pop("cloud")
    unknown = set(units) - set(_UNIT_KEYS)
    if unknown:
        raise ValueError(f"unknown units keys {sorted(unknown)}: use {', '.join(_UNIT_KEYS)}")
    return [units.get(k) for k in _UNIT_KEYS]


#: The series a delta may change, and how: a shift for the temperature
#: (degrees C; the mean and the extremes alike) and the relative humidity
#: (percentage points, held within 0..100), a factor for precipitation and
#: radiation.
DELTA_KEYS = {"tas": "shift", "pr": "factor", "rsds": "factor", "hurs": "shift"}
# The series a delta may find missing, as messages name them.
_DELTA_WHAT = {"pr": "precipitation", "rsds": "solar radiation", "hurs": "relative humidity"}


def _number(v):
    text = repr(float(v))
    return text[:-2] if text.endswith(".0") else text


def _delta_texts(delta):
    """The deltas of delta= as orvalis-cli's --delta writes them."""
    if not delta:
        return []
    if not hasattr(delta, "items"):
        raise ValueError("delta must be a mapping of tas, pr, rsds, hurs to a number, 12 numbers or a text: "
                         "{'tas': 2, 'pr': 0.9}")
    texts = []
    for key, value in delta.items():
        key = str(key)
        if isinstance(value, str):
            texts.append(f"{key}={value}")
            continue
        values = np.asarray(value, dtype=np.float64).reshape(-1)
        if DELTA_KEYS.get(key) == "factor":
            texts.append(f"{key}=*" + ",".join(_number(v) for v in values))
        else:
            texts.append(f"{key}=" + ",".join(("+" if v >= 0 else "") + _number(v) for v in values))
    return texts


def deltas_text(delta):
    """"tas=+2; pr=*0.9": the deltas of delta= as the grid command records
    them (its attribute deltas); raises ValueError for a delta it refuses."""
    return _orvalis.deltas_text(_delta_texts(delta))


def compute(lat, lon, elev, mt, mxt=None, mnt=None, mpr=None, mr=None, mrh=None, cloud=0.5, units=None,
            jobs=None, models=None, margins=False, delta=None):
    """Runs the model entries on every site.

    lat, lon, elev: arrays of one shape S (or scalars for lon and elev); the
    monthly series mt (mean temperature, required), mxt and mnt (absolute
    maximum and minimum, both or neither), mpr (precipitation), mr (radiation)
    and mrh (relative humidity): arrays of shape S + (12,), January first, or
    None when not provided (the models that need a series skip it; radiation
    is estimated for clear skies). cloud: a fraction, scalar or of shape S.

    units: the units of the values when not the models' own (degC, mm per
    month, ly/day, %, m, a fraction), by key (tas or mt, pr or mpr, ..., orog
    or elev, clt or cloud), as a NetCDF units attribute writes them:
    ``{"tas": "K", "pr": "kg m-2 s-1"}``. float32 values count as the decimals
    they were written from, as the grid command reads them.

    A site with a NaN in any of its values is no site: its classes are 0 and
    its numbers NaN. A value that no climate holds raises ValueError.

    Returns a dict: for each field of FIELDS an array of shape S, class codes
    (uint8, or uint16 for more than 255 classes; 0 where there is none) or
    float32 numbers (NaN where there is none). jobs: threads, from 1 to 1024
    as for the command line's --jobs (default: every core). models: the
    entries to run, a list or comma-separated string of MODELS (and "all",
    "none"), as --models takes them; None: every entry but
    koeppen-geiger-beck2018. Only their fields are computed and returned.
    margins: also the margin of each class (<class>_margin_temperature in
    degC and <class>_margin_precipitation in %, NaN where none is found
    within +-10 degC and x0.5..x2), as the command line's --margins.

    delta: a what-if change of the climate, as the command line's --delta,
    applied to every site's series (in the models' units) before the models:
    a mapping of tas, pr, rsds, hurs to a number or 12 monthly numbers, a
    shift for tas (degrees C; the extremes move alike) and hurs (percentage
    points, held within 0..100), a factor of 0 or more for pr and rsds:
    ``delta={"tas": 2, "pr": 0.9}``; or to the command's text, ``{"pr":
    "*0.9"}``. A value moved out of what a climate holds raises ValueError
    naming the site.
    """
    lat = np.asarray(lat)
    shape = lat.shape
    series = []
    for name, values in zip(SERIES, (mt, mxt, mnt, mpr, mr, mrh)):
        if values is None:
            series.append(None)
            continue
        values = np.asarray(values)
        if values.shape != shape + (12,):
            raise ValueError(f"{name} has shape {values.shape}; the sites need {shape + (12,)} (12 months last)")
        series.append(_flat(values))
    cloud = np.asarray(cloud)
    site_values = []
    for name, values in (("lat", lat), ("lon", lon), ("elev", elev), ("cloud", cloud)):
        values = np.asarray(values)
        if values.ndim and values.shape != shape:
            raise ValueError(f"{name} has shape {values.shape}; the sites have {shape}")
        site_values.append(values.astype(np.float64).reshape(-1) if values.ndim else values.astype(np.float64))
    models = _model_list(models)
    # A delta of a series not given moves nothing: said, as the command
    # line says it of a table's rows.
    given = dict(zip(("pr", "rsds", "hurs"), (mpr, mr, mrh)))
    for key in (delta or {}):
        if str(key) in given and given[str(key)] is None:
            what = _DELTA_WHAT[str(key)]
            estimate = " (their radiation is the clear-sky estimate)" if key == "rsds" else ""
            warnings.warn(f"delta {key} did not move the sites, which hold no {what}{estimate}", stacklevel=2)
    classes, numbers = _orvalis.compute(*site_values, series, _units_list(units), jobs, models, bool(margins),
                                        _delta_texts(delta))
    out = {}
    c = n = 0
    for f in _orvalis.fields(models, bool(margins)):
        if f["kind"] == "class":
            dtype = np.uint8 if len(f["classes"]) < 256 else np.uint16
            out[f["name"]] = classes[c].astype(dtype).reshape(shape)
            c += 1
        else:
            out[f["name"]] = numbers[n].reshape(shape)
            n += 1
    return out


def report(site, source="Python"):
    """One site's report, byte for byte as the program writes it for the first
    site of a batch (CR LF line ends).

    site: a mapping with name, lat, lon, elev, cloud (default 0.5) and the
    monthly series mt (required), mxt, mnt, mpr, mr, mrh (12 values each, in
    the models' units; absent or None: not provided). source: what the
    report's line "Listing of input data from:" names. The site is checked
    as an input data file is: the missing markers (-999.9 for a month) are
    valid, a series that is the marker in all twelve months is not, and a
    value that no climate holds raises ValueError with the program's words.
    """
    series = [None if site.get(k) is None else [float(v) for v in site[k]] for k in SERIES]
    return _orvalis.report(str(site.get("name", "")), float(site["lat"]), float(site["lon"]),
                           float(site["elev"]), float(site.get("cloud", 0.5)), series, source)
