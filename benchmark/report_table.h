// A plain-text table: a header row, then rows of cells, printed with the columns lined up.
#pragma once

#include <string>
#include <vector>

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;  // an empty row prints as a rule
};

// Prints the table to standard output. Called once by the report.
void table_print(const Table& t);

// Numbers as the table shows them.
std::string fixed(double value, int decimals);
std::string whole(long long value);
std::string range(long long low, long long high);  // "3" or "0-2"
// A value as the table prints it with these decimals, in units of the last one (26.304 at 2:
// 2630): goals are judged on what the table shows, so a figure printed at its limit meets it.
long long shown(double value, int decimals);
