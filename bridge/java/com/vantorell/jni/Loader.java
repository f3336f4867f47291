package com.vantorell.jni;

import java.io.File;
import java.io.IOException;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * The runtime's class loader: a class is looked for in the loader's own paths first, then in
 * the application's loader the runtime names with setVtlLoader, then in the parent (the class
 * path the virtual machine was started with). The runtime never adds paths itself.
 */
public class Loader extends URLClassLoader {
    private volatile Loader vtlLoader;

    public Loader() {
        super(new URL[0], Loader.class.getClassLoader());
    }

    /** The application's loader, asked after this one's own paths; null forgets it. */
    public void setVtlLoader(Loader loader) {
        vtlLoader = loader == this ? null : loader;
    }

    /** Adds a folder or an archive to the loader's own paths. */
    public void addPath(String path) {
        if (path == null || path.isEmpty())
            return;
        try {
            addURL(new File(path).toURI().toURL());
        } catch (MalformedURLException e) {
            // a path that names nothing adds nothing
        }
    }

    @Override
    public Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
        synchronized (getClassLoadingLock(name)) {
            Class<?> found = findLoadedClass(name);
            if (found == null) {
                try {
                    found = findClass(name);
                } catch (ClassNotFoundException e) {
                    Loader delegate = vtlLoader;
                    if (delegate != null) {
                        try {
                            found = delegate.loadClass(name, false);
                        } catch (ClassNotFoundException again) {
                            found = null;
                        }
                    }
                    if (found == null)
                        found = getParent().loadClass(name);
                }
            }
            if (resolve)
                resolveClass(found);
            return found;
        }
    }

    /** Drops the loader: its archives are closed, and classes it loaded stay as they are. */
    public void discard() {
        vtlLoader = null;
        try {
            close();
        } catch (IOException e) {
            // nothing more to release
        }
    }
}
