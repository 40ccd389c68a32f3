// Every function of the named modules fed nothing, nils, wrong types, NaN,
// ±1e30, 10,000-character strings and live Rens: each gives an argument or
// vector error or its failure value, never a crash.
#pragma once

#include <string>

namespace ModuleArgumentSweep {

// A script that sets "bad" to the calls that raised anything else and
// "checked" to the number of calls; the globals it names hold live Rens.
inline std::string Script(const std::string& modules, const std::string& rens)
{
    return R"(
        local big = string.rep('x', 10000)
        local v = Vector(1, 2, 3)
        local function fill(a) local t = {} for i = 1, 8 do t[i] = a end return t end
        local sets = { {}, fill(nil), fill(big), fill({}), fill(true), fill(1.5), fill(-1), fill(1e30), fill(-1e30),
                       fill(0/0), fill(v), {{}, {{1, 2}, {v}, {v, v, 0/0}}} }
        for _, r in ipairs({)" + rens + R"(}) do
            table.insert(sets, fill(r))
            table.insert(sets, {r, big, 0/0, 1e30})
            table.insert(sets, {r, v, 1e30, -1e30, v})
            table.insert(sets, {r, 25, 0/0})
            table.insert(sets, {r, {{v, v}, {v, v, 1e30}, {v, v, 0/0}}})
        end
        checked, bad = 0, {}
        for _, m in ipairs({)" + modules + R"(}) do
            local names = {}
            for name in pairs(_G[m]['?']) do table.insert(names, name) end
            table.sort(names)
            for _, name in ipairs(names) do
                for _, args in ipairs(sets) do
                    local ok, err = pcall(_G[m][name], unpack(args, 1, 8))
                    checked = checked + 1
                    err = tostring(err)
                    if not ok and not (string.find(err, 'bad argument', 1, true) or
                                       string.find(err, 'invalid vector', 1, true) or
                                       string.find(err, 'invalid matrix', 1, true)) then
                        table.insert(bad, m .. '.' .. name .. ': ' .. err)
                    end
                end
            end
        end
        bad = table.concat(bad, '\n')
    )";
}

} // namespace ModuleArgumentSweep
