// A WASI (preview 1) host for one run of a command-line module, with its
// files in memory: what the playground's NASM needs, in a browser as under
// Node. The files are a Map of absolute path to bytes, preopened as "/";
// standard output and error are gathered as text. Nothing reaches a real
// file system or the network.

const ESUCCESS = 0;
const EBADF = 8;
const EEXIST = 20;
const EINVAL = 28;
const EISDIR = 31;
const ENOENT = 44;
const ENOTDIR = 54;
const ESPIPE = 70;

const FILETYPE_CHARACTER_DEVICE = 2;
const FILETYPE_DIRECTORY = 3;
const FILETYPE_REGULAR_FILE = 4;

const OFLAGS_CREAT = 1;
const OFLAGS_DIRECTORY = 2;
const OFLAGS_EXCL = 4;
const OFLAGS_TRUNC = 8;

class Exit {
  constructor(code) { this.code = code; }
}

// The absolute path of `path` under the directory `base`, "." and ".."
// taken apart.
function resolve(base, path) {
  const parts = [];
  for (const part of `${path.startsWith('/') ? '' : base}/${path}`.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') parts.pop();
    else parts.push(part);
  }
  return `/${parts.join('/')}`;
}

export function runCommand(module, { args, files, env = [] }) {
  const encoder = new TextEncoder();
  let memory;
  const output = { stdout: '', stderr: '' };
  const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
  // fd 3 is the preopened root; files opened later take the next numbers.
  const descriptors = new Map([[3, { directory: '/' }]]);
  let nextDescriptor = 4;

  const view = () => new DataView(memory.buffer);
  const bytes = () => new Uint8Array(memory.buffer);
  const text = (pointer, length) => new TextDecoder().decode(bytes().subarray(pointer, pointer + length));
  const isDirectory = (path) => path === '/' || [...files.keys()].some((name) => name.startsWith(`${path}/`));

  const strings = (list, pointers, buffer) => {
    let at = buffer;
    list.forEach((item, i) => {
      const encoded = encoder.encode(`${item}\0`);
      view().setUint32(pointers + 4 * i, at, true);
      bytes().set(encoded, at);
      at += encoded.length;
    });
    return ESUCCESS;
  };
  const sizes = (list, countAt, lengthAt) => {
    view().setUint32(countAt, list.length, true);
    view().setUint32(lengthAt, list.reduce((sum, item) => sum + encoder.encode(`${item}\0`).length, 0), true);
    return ESUCCESS;
  };
  // The buffers of an iovec list, each as a view of memory.
  const buffers = (iovs, count) => Array.from({ length: count }, (_, i) => {
    const pointer = view().getUint32(iovs + 8 * i, true);
    return bytes().subarray(pointer, pointer + view().getUint32(iovs + 8 * i + 4, true));
  });
  const writeStat = (at, filetype, size) => {
    new Uint8Array(memory.buffer, at, 64).fill(0);
    view().setUint8(at + 16, filetype);
    view().setBigUint64(at + 24, 1n, true);
    view().setBigUint64(at + 32, BigInt(size), true);
  };
  const statOf = (path) => (files.has(path) ? { type: FILETYPE_REGULAR_FILE, size: files.get(path).length }
    : isDirectory(path) ? { type: FILETYPE_DIRECTORY, size: 0 } : null);

  const imports = {
    args_get: (pointers, buffer) => strings(args, pointers, buffer),
    args_sizes_get: (countAt, lengthAt) => sizes(args, countAt, lengthAt),
    environ_get: (pointers, buffer) => strings(env, pointers, buffer),
    environ_sizes_get: (countAt, lengthAt) => sizes(env, countAt, lengthAt),
    clock_time_get(id, precision, timeAt) {
      view().setBigUint64(timeAt, BigInt(Math.round(Date.now() * 1e6)), true);
      return ESUCCESS;
    },
    fd_write(fd, iovs, count, writtenAt) {
      let written = 0;
      for (const buffer of buffers(iovs, count)) {
        if (fd === 1 || fd === 2) {
          output[fd === 1 ? 'stdout' : 'stderr'] += decoders[fd].decode(buffer, { stream: true });
        } else {
          const file = descriptors.get(fd);
          if (!file || file.directory) return EBADF;
          const old = files.get(file.path);
          const end = file.position + buffer.length;
          const grown = end > old.length ? new Uint8Array(end) : old;
          if (grown !== old) grown.set(old);
          grown.set(buffer, file.position);
          files.set(file.path, grown);
          file.position = end;
        }
        written += buffer.length;
      }
      view().setUint32(writtenAt, written, true);
      return ESUCCESS;
    },
    fd_read(fd, iovs, count, readAt) {
      let read = 0;
      if (fd !== 0) {
        const file = descriptors.get(fd);
        if (!file || file.directory) return EBADF;
        const content = files.get(file.path);
        for (const buffer of buffers(iovs, count)) {
          const piece = content.subarray(file.position, file.position + buffer.length);
          buffer.set(piece);
          file.position += piece.length;
          read += piece.length;
          if (piece.length < buffer.length) break;
        }
      }
      view().setUint32(readAt, read, true);
      return ESUCCESS;
    },
    fd_seek(fd, offset, whence, positionAt) {
      const file = descriptors.get(fd);
      if (fd <= 2) return ESPIPE;
      if (!file || file.directory) return EBADF;
      const base = [0, file.position, files.get(file.path).length][whence];
      if (base === undefined || base + Number(offset) < 0) return EINVAL;
      file.position = base + Number(offset);
      view().setBigUint64(positionAt, BigInt(file.position), true);
      return ESUCCESS;
    },
    fd_close(fd) {
      if (fd <= 2) return ESUCCESS;
      return descriptors.delete(fd) ? ESUCCESS : EBADF;
    },
    fd_fdstat_get(fd, statAt) {
      const file = descriptors.get(fd);
      if (fd > 2 && !file) return EBADF;
      new Uint8Array(memory.buffer, statAt, 24).fill(0);
      view().setUint8(statAt, fd <= 2 ? FILETYPE_CHARACTER_DEVICE : file.directory ? FILETYPE_DIRECTORY
        : FILETYPE_REGULAR_FILE);
      view().setBigUint64(statAt + 8, 0xFFFFFFFFFFFFFFFFn, true);
      view().setBigUint64(statAt + 16, 0xFFFFFFFFFFFFFFFFn, true);
      return ESUCCESS;
    },
    fd_fdstat_set_flags: () => ESUCCESS,
    fd_filestat_get(fd, statAt) {
      const file = descriptors.get(fd);
      if (fd <= 2) writeStat(statAt, FILETYPE_CHARACTER_DEVICE, 0);
      else if (!file) return EBADF;
      else if (file.directory) writeStat(statAt, FILETYPE_DIRECTORY, 0);
      else writeStat(statAt, FILETYPE_REGULAR_FILE, files.get(file.path).length);
      return ESUCCESS;
    },
    fd_filestat_set_size(fd, size) {
      const file = descriptors.get(fd);
      if (!file || file.directory) return EBADF;
      const resized = new Uint8Array(Number(size));
      resized.set(files.get(file.path).subarray(0, Number(size)));
      files.set(file.path, resized);
      return ESUCCESS;
    },
    fd_prestat_get(fd, prestatAt) {
      if (fd !== 3) return EBADF;
      view().setUint32(prestatAt, 0, true);
      view().setUint32(prestatAt + 4, 1, true);
      return ESUCCESS;
    },
    fd_prestat_dir_name(fd, pathAt, length) {
      if (fd !== 3) return EBADF;
      bytes().set(encoder.encode('/').subarray(0, length), pathAt);
      return ESUCCESS;
    },
    path_open(dirFd, dirFlags, pathAt, pathLength, oflags, rightsBase, rightsInheriting, fdFlags, fdAt) {
      const directory = descriptors.get(dirFd);
      if (!directory?.directory) return EBADF;
      const path = resolve(directory.directory, text(pathAt, pathLength));
      if (isDirectory(path)) {
        if (oflags & (OFLAGS_CREAT | OFLAGS_TRUNC)) return EISDIR;
        descriptors.set(nextDescriptor, { directory: path });
      } else {
        if (oflags & OFLAGS_DIRECTORY) return files.has(path) ? ENOTDIR : ENOENT;
        if (files.has(path) && (oflags & OFLAGS_EXCL)) return EEXIST;
        if (!files.has(path) && !(oflags & OFLAGS_CREAT)) return ENOENT;
        if (!files.has(path) || (oflags & OFLAGS_TRUNC)) files.set(path, new Uint8Array(0));
        descriptors.set(nextDescriptor, { path, position: 0 });
      }
      view().setUint32(fdAt, nextDescriptor++, true);
      return ESUCCESS;
    },
    path_filestat_get(dirFd, flags, pathAt, pathLength, statAt) {
      const directory = descriptors.get(dirFd);
      if (!directory?.directory) return EBADF;
      const stat = statOf(resolve(directory.directory, text(pathAt, pathLength)));
      if (!stat) return ENOENT;
      writeStat(statAt, stat.type, stat.size);
      return ESUCCESS;
    },
    path_unlink_file(dirFd, pathAt, pathLength) {
      const directory = descriptors.get(dirFd);
      if (!directory?.directory) return EBADF;
      return files.delete(resolve(directory.directory, text(pathAt, pathLength))) ? ESUCCESS : ENOENT;
    },
    path_remove_directory: () => ENOENT,
    proc_exit(code) { throw new Exit(code); },
  };

  const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: imports });
  memory = instance.exports.memory;
  let code = 0;
  try {
    instance.exports._start();
  } catch (error) {
    if (!(error instanceof Exit)) throw error;
    code = error.code;
  }
  return { code, stdout: output.stdout, stderr: output.stderr };
}
