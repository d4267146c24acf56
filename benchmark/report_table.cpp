// Plain-text table.
#include "benchmark/report_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Lays out text cells in aligned columns and turns numbers into the text those cells hold.
// table_print must measure the header and rows before anything is printed, because the padding
// here is an unsigned subtraction that relies on no cell being wider than its column. The header
// fixes the number of columns: shorter rows are filled with blanks, and cells beyond it are
// neither measured nor printed.
void print_row(const std::vector<std::string>& cells, const std::vector<size_t>& widths)
{
    std::string line;
    for (size_t c = 0; c < widths.size(); ++c) {
        const std::string cell = c < cells.size() ? cells[c] : "";
        const std::string pad(widths[c] - cell.size(), ' ');
        // The first column is read as words, the others as figures.
        line += c == 0 ? cell + pad : pad + cell;
        line += c + 1 < widths.size() ? " | " : "";
    }
    std::puts(line.c_str());
}

void print_rule(const std::vector<size_t>& widths)
{
    std::string line;
    for (size_t c = 0; c < widths.size(); ++c)
        line += std::string(widths[c], '-') + (c + 1 < widths.size() ? "-+-" : "");
    std::puts(line.c_str());
}

}  // namespace

void table_print(const Table& t)
{
    std::vector<size_t> widths(t.header.size(), 0);
    for (size_t c = 0; c < t.header.size(); ++c)
        widths[c] = t.header[c].size();
    for (const auto& row : t.rows)
        for (size_t c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    print_row(t.header, widths);
    print_rule(widths);
    for (const auto& row : t.rows) {
        if (row.empty())
            print_rule(widths);
        else
            print_row(row, widths);
    }
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string whole(long long value) { return std::to_string(value); }

std::string range(long long low, long long high)
{
    return low == high ? whole(low) : whole(low) + "-" + whole(high);
}

long long shown(double value, int decimals)
{
    // Reads the printed text back so that the rounding is exactly the table's: 99.996 at 2 becomes
    // "100.00", then 10000. llround removes the small error the multiplication can leave, which
    // makes the results fit for exact comparison.
    return std::llround(std::strtod(fixed(value, decimals).c_str(), nullptr) * std::pow(10.0, decimals));
}
