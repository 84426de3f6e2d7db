#pragma once

// Expenses window and customer workbook exchange figures (expenses_open_ms,
// customers_export_ms, customers_import_ms).
void runExpensesBench();
