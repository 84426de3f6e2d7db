#pragma once
#include "bench/Generator.h"

class TFormCariHesapEkstresi3;

// Figures of the customer accounts windows on a copy of the generated database.
void benchAccounts(const BenchConfig& cfg);
// The statement's spreadsheet export of the open statement window.
void benchStatementExport(TFormCariHesapEkstresi3* statement);
