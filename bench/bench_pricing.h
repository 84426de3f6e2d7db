#pragma once

// The day's price: the intake save with its price lines against a bare transaction writing the
// same rows (intake_price_save_ratio), and the producer statement over a season of 100.000
// priced receipts (producer_statement_100k_ms).
void runPricingBench();
