// SPDX-License-Identifier: GPL-3.0-or-later
// The GNOME Shell extensions as GNOME reads them, short of a GNOME Shell to load them in:
//   node --experimental-vm-modules check_gnome_extensions.mjs EXTENSIONS_DIR
// Each directory's metadata.json names its uuid and the shell versions it runs on; GNOME 45 and
// later load extension.js as an ES module (imports from gi:// and GNOME Shell's own resources,
// a default export), GNOME 43 and 44 as a script with an init function. Together the
// extensions cover GNOME 43 to 47, each version by one of them.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

const wanted = ['43', '44', '45', '46', '47'];
const firstModuleVersion = 45;

const problems = [];
const fail = (where, what) => problems.push(`${where}: ${what}`);

const directory = process.argv[2];
const uuids = fs.readdirSync(directory, {withFileTypes: true})
    .filter(entry => entry.isDirectory())
    .map(entry => entry.name)
    .sort();
const claimed = new Map();

for (const uuid of uuids) {
    const where = path.join(directory, uuid);
    let metadata;
    try {
        metadata = JSON.parse(fs.readFileSync(path.join(where, 'metadata.json'), 'utf8'));
    } catch (error) {
        fail(where, `metadata.json: ${error.message}`);
        continue;
    }
    if (metadata.uuid !== uuid)
        fail(where, `uuid "${metadata.uuid}" is not the directory's name`);
    for (const key of ['name', 'description']) {
        if (typeof metadata[key] !== 'string' || metadata[key].trim() === '')
            fail(where, `metadata.json has no ${key}`);
    }
    const versions = metadata['shell-version'];
    if (!Array.isArray(versions) || versions.length === 0 ||
        !versions.every(version => typeof version === 'string' && /^[0-9]+$/.test(version))) {
        fail(where, 'shell-version is not a list of major versions as strings');
        continue;
    }
    for (const version of versions) {
        if (claimed.has(version))
            fail(where, `GNOME ${version} is claimed by ${claimed.get(version)} too`);
        claimed.set(version, uuid);
    }
    const asModule = versions.map(Number).filter(version => version >= firstModuleVersion);
    if (asModule.length !== 0 && asModule.length !== versions.length) {
        fail(where, `shell-version ${versions.join(', ')} mixes versions that load modules ` +
                    'with versions that load scripts');
        continue;
    }
    const file = path.join(where, 'extension.js');
    const source = fs.readFileSync(file, 'utf8');
    try {
        if (asModule.length !== 0) {
            const module = new vm.SourceTextModule(source, {identifier: file});
            for (const specifier of module.dependencySpecifiers) {
                if (!specifier.startsWith('gi://') &&
                    !specifier.startsWith('resource:///org/gnome/shell/'))
                    fail(file, `imports "${specifier}", which GNOME Shell does not provide`);
            }
            if (!module.dependencySpecifiers.includes(
                'resource:///org/gnome/shell/extensions/extension.js'))
                fail(file, 'does not import the Extension class');
            if (!/^export default class \w+ extends Extension\b/m.test(source))
                fail(file, 'has no default export of a class extending Extension');
        } else {
            new vm.Script(source, {filename: file});
            if (!/^function init\(/m.test(source))
                fail(file, 'defines no init()');
        }
    } catch (error) {
        fail(file, `${asModule.length !== 0 ? 'as a module' : 'as a script'}: ${error.message}`);
    }
    console.log(`${uuid}: GNOME ${versions.join(', ')} as ${asModule.length ? 'a module' : 'a script'}`);
}

for (const version of wanted) {
    if (!claimed.has(version))
        fail(directory, `no extension for GNOME ${version}`);
}
for (const problem of problems)
    console.error(problem);
process.exit(problems.length === 0 ? 0 : 1);
