#pragma once

// The worst report template made by hand: a 50,000-character text in a shrink-to-fit cell and a
// picture of 10,000 x 10,000 pixels, prepared and its page painted (report_worst_template_ms);
// the same picture in a template file, refused when read (report_huge_picture_refused_ms).
void benchReportWorstTemplate();
