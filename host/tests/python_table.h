/*
 * python_table.h - reading the tables of python_tables.py (data/): how
 * Python's email package reads the mail field values the tests give the
 * host kit.  One case a line, fields separated by tabs, backslash escapes;
 * lines starting with '#' are comments.
 */
#ifndef VS_TEXT_HOSTKIT_TEST_PYTHON_TABLE_H
#define VS_TEXT_HOSTKIT_TEST_PYTHON_TABLE_H

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace hostkit_test {

struct PythonField {
    enum class Kind { Text, None, Failed };  // a text, \N (none), \E (Python raised or found a defect)
    Kind kind = Kind::Text;
    std::string text;
};
using PythonRow = std::vector<PythonField>;

inline PythonField ParsePythonField(const std::string &field) {
    if (field == "\\N") return {PythonField::Kind::None, {}};
    if (field == "\\E") return {PythonField::Kind::Failed, {}};
    PythonField out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out.text.push_back(field[i]);
            continue;
        }
        char c = field[++i];
        if (c == 't') out.text.push_back('\t');
        else if (c == 'n') out.text.push_back('\n');
        else if (c == 'r') out.text.push_back('\r');
        else if (c == 'x' && i + 2 < field.size()) {
            out.text.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else out.text.push_back(c);
    }
    return out;
}

// The rows of data/NAME; a table that cannot be read fails the test.
inline std::vector<PythonRow> ReadPythonTable(const std::string &name) {
    std::vector<PythonRow> rows;
    std::ifstream in(std::string(VS_TEXT_HOSTKIT_TEST_DATA) + "/" + name);
    EXPECT_TRUE(in) << "cannot read " << name;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '#') continue;
        PythonRow row;
        size_t at = 0;
        for (;;) {
            size_t tab = line.find('\t', at);
            row.push_back(ParsePythonField(line.substr(at, tab - at)));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        rows.push_back(std::move(row));
    }
    EXPECT_FALSE(rows.empty()) << name << " holds no case";
    return rows;
}

}  // namespace hostkit_test

#endif
