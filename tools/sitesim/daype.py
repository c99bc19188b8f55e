"""Daype's row of the table of sites: its site of 2009 with its catalog
pages; it is gone from the web of today."""

import daype_2009
import daype_2009_catalogs
from pages import SiteRow

ROW = SiteRow(
    family="daype", title="Daype", sites_2009=tuple(daype_2009.SITES),
    catalog_headers=daype_2009_catalogs.HEADERS, catalogs_2009=daype_2009_catalogs.catalog_rows,
    gone_domain="daype.com")
