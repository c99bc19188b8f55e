"""Backpage's row of the table of sites: its site of 2009 with its catalog
pages; it is gone from the web of today."""

import backpage_2009
import backpage_2009_catalogs
from pages import SiteRow

ROW = SiteRow(
    family="backpage", title="Backpage", sites_2009=tuple(backpage_2009.SITES),
    catalog_headers=backpage_2009_catalogs.HEADERS, catalogs_2009=backpage_2009_catalogs.catalog_rows,
    gone_domain="backpage.com")
